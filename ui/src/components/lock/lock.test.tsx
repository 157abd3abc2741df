import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetStores } from '../../stores/resetStores';
import { sha256Hex } from '../../stores/textDigest';
import { useUiStore } from '../../stores/uiStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { installLockKeyGuard } from './keyGuard';
import { INCOMPLETE_MESSAGE, LockOverlay, VERIFY_FAILED_MESSAGE, WRONG_CODE_MESSAGES } from './LockOverlay';
import { SecModeCodeModal } from './SecModeCodeModal';

const CODE = '482913';
const ui = () => useUiStore.getState();
const boxes = () => screen.getAllByRole('textbox') as HTMLInputElement[];
const typeCode = (code: string) => [...code].forEach((digit, i) => fireEvent.change(boxes()[i], { target: { value: digit } }));
const flush = () => act(async () => {});

async function lockWith(code: string) {
  useUiStore.setState({ secmodeCode: code, secmodeCodeHash: await sha256Hex(code), secmodeLocked: true });
}

beforeEach(resetStores);
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('LockOverlay', () => {
  it('starts on box 0 and moves on after each digit', async () => {
    await lockWith(CODE);
    render(<LockOverlay />);
    expect(document.activeElement).toBe(boxes()[0]);
    typeCode(CODE);
    expect(boxes().map((b) => b.value).join('')).toBe(CODE);
    expect(document.activeElement).toBe(boxes()[5]);
    expect(screen.getByRole('button').className).toBe('unlock-btn ready');
  });

  it('refuses an incomplete code without verifying it', async () => {
    await lockWith(CODE);
    const verify = vi.spyOn(ui(), 'verifySecmodeCode');
    useUiStore.setState({ verifySecmodeCode: verify });
    render(<LockOverlay />);
    typeCode('48291');
    fireEvent.click(screen.getByRole('button'));
    expect(screen.getByRole('alert').textContent).toBe(INCOMPLETE_MESSAGE);
    expect(document.querySelector('.lock-overlay-card.shake')).not.toBeNull();
    expect(verify).not.toHaveBeenCalled();
    fireEvent.change(boxes()[5], { target: { value: '3' } });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('empties the boxes after a wrong code and stays locked', async () => {
    await lockWith(CODE);
    render(<LockOverlay />);
    typeCode('111111');
    fireEvent.click(screen.getByRole('button'));
    expect(WRONG_CODE_MESSAGES).toContain((await screen.findByRole('alert')).textContent);
    expect(boxes().every((b) => b.value === '')).toBe(true);
    expect(document.activeElement).toBe(boxes()[0]);
    expect(screen.getByRole('button').className).toBe('unlock-btn');
    expect(ui().secmodeLocked).toBe(true);
  });

  it('tells a failed verification apart', async () => {
    await lockWith(CODE);
    useUiStore.setState({ verifySecmodeCode: () => Promise.reject(new Error('no digest')) });
    render(<LockOverlay />);
    typeCode(CODE);
    fireEvent.submit(boxes()[0].form!);
    await flush();
    expect(screen.getByRole('alert').textContent).toBe(VERIFY_FAILED_MESSAGE);
  });

  it('welcomes back on the right code, then unlocks with the code cleared', async () => {
    await lockWith(CODE);
    render(<LockOverlay />);
    typeCode(CODE);
    fireEvent.click(screen.getByRole('button'));
    expect(await screen.findByText('欢迎回来 ✨')).toBeTruthy();
    expect(ui()).toMatchObject({ secmodeLocked: true, secmodeCode: null, secmodeCodeHash: null });
    await waitFor(() => expect(ui().secmodeLocked).toBe(false));
  });

  it('wraps Tab inside the overlay and pulls stray focus back', async () => {
    await lockWith(CODE);
    const outside = document.createElement('button');
    document.body.append(outside);
    render(<LockOverlay />);
    const submit = screen.getByRole('button', { name: '解锁会话' });
    submit.focus();
    fireEvent.keyDown(submit, { key: 'Tab' });
    expect(document.activeElement).toBe(boxes()[0]);
    fireEvent.keyDown(boxes()[0], { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(submit);
    outside.focus();
    expect(document.activeElement).toBe(boxes()[0]);
    outside.remove();
  });
});

describe('shortcuts while locked', () => {
  it.each([
    ['Ctrl+F on the page', false, { key: 'f', ctrlKey: true }, false],
    ['a plain key on the page', false, { key: 'a' }, false],
    ['Ctrl+F in a box', true, { key: 'f', ctrlKey: true }, false],
    ['a digit in a box', true, { key: '1' }, true],
  ])('%s', async (_name, inBox, init, reachesWindow) => {
    const remove = installLockKeyGuard();
    const seen = vi.fn();
    window.addEventListener('keydown', seen, true);
    try {
      await lockWith(CODE);
      render(<LockOverlay />);
      fireEvent.keyDown(inBox ? boxes()[0] : document.body, init);
      expect(seen).toHaveBeenCalledTimes(reachesWindow ? 1 : 0);
      act(() => ui().unlockSecmode());
      fireEvent.keyDown(document.body, init);
      expect(seen).toHaveBeenCalledTimes(reachesWindow ? 2 : 1);
    } finally {
      window.removeEventListener('keydown', seen, true);
      remove();
    }
  });
});

describe('SecModeCodeModal', () => {
  function show() {
    useWorkspaceStore.setState({ settings: { ...useWorkspaceStore.getState().settings, language: 'en' } });
    const onClose = vi.fn(() => ui().hideSecmodeModal());
    const onLock = vi.fn(() => ui().lockSecmode());
    useUiStore.setState({ secmodeCode: CODE, secmodeCodeHash: 'h', showSecmodeCodeModal: true });
    render(<SecModeCodeModal onClose={onClose} onLock={onLock} />);
    return { onClose, onLock };
  }
  const writeText = vi.fn<(text: string) => Promise<void>>();
  beforeEach(() => {
    writeText.mockReset();
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
  });

  it('shows the code, copies it and locks 400 ms later', async () => {
    vi.useFakeTimers();
    writeText.mockResolvedValue(undefined);
    const { onLock } = show();
    expect([...document.querySelectorAll('.secmode-code-digit')].map((d) => d.textContent).join('')).toBe(CODE);
    fireEvent.click(screen.getByRole('button', { name: 'Copy Code' }));
    await flush();
    expect(writeText).toHaveBeenCalledWith(CODE);
    expect(screen.getByRole('button', { name: 'Copied!' }).hasAttribute('disabled')).toBe(true);
    expect(screen.getByRole('button', { name: 'Cancel' }).hasAttribute('disabled')).toBe(true);
    act(() => vi.advanceTimersByTime(399));
    expect(onLock).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(ui()).toMatchObject({ secmodeLocked: true, showSecmodeCodeModal: false, secmodeCode: CODE });
  });

  it('does not lock when the clipboard refuses', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    writeText.mockRejectedValue(new Error('denied'));
    const { onLock } = show();
    fireEvent.click(screen.getByRole('button', { name: 'Copy Code' }));
    await flush();
    expect(console.error).toHaveBeenCalledWith('Failed to copy code:', expect.any(Error));
    expect(onLock).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Copy Code' }).hasAttribute('disabled')).toBe(false);
  });

  it('Cancel clears the code, so no digits unlock anything', async () => {
    const { onClose } = show();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onClose).toHaveBeenCalled();
    expect(ui()).toMatchObject({ secmodeCode: null, secmodeCodeHash: null, secmodeLocked: false });
    expect(await ui().verifySecmodeCode(CODE)).toBe(false);
  });
});
