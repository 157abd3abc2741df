import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { resetStores } from '../stores/resetStores';
import { DialogFrame } from './DialogFrame';

afterEach(() => {
  cleanup();
  resetStores();
});

describe('DialogFrame', () => {
  it.each([false, true])('closes on a backdrop click only, and keeps clicks inside to itself (portal %s)', (portal) => {
    const onClose = vi.fn();
    const outside = vi.fn();
    render(
      <div onClick={outside}>
        <DialogFrame className="x-dialog" title="T" portal={portal} onClose={onClose} footer={<button type="button">OK</button>}>
          <p>body</p>
        </DialogFrame>
      </div>,
    );
    const box = screen.getByRole('dialog', { name: 'T' });
    const overlay = box.parentElement!;
    expect([overlay.className, box.className]).toEqual(['dialog-overlay', 'dialog x-dialog']);
    fireEvent.click(screen.getByText('body'));
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect([onClose, outside].map((f) => f.mock.calls.length)).toEqual([0, 0]);
    // A press in the box that ends on the backdrop, as when selecting text, is no backdrop click.
    fireEvent.mouseDown(screen.getByText('body'));
    fireEvent.click(overlay);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(overlay);
    fireEvent.click(overlay);
    fireEvent.click(screen.getAllByRole('button', { name: '关闭' })[0]);
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
