import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../host/fakeHost';
import { ensureIdleCallback } from '../idleCallback';
import { useNoteStore } from '../stores/noteStore';
import { resetStores } from '../stores/resetStores';
import { useUiStore } from '../stores/uiStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { App } from './App';
import { MainLayout } from './MainLayout';
import { FIND_IN_NOTE, FOCUS_GLOBAL_SEARCH } from '../windowEvents';
import { NOTES_WATCH_FAILED } from './notesFollow';
import { WAIT_BOUND_MS } from '../test-support/waitBound';

const W = '/home/u/vardik-workspace';
let host: FakeHost;
let settingsText: string;

beforeAll(() => ensureIdleCallback());
beforeEach(() => {
  resetStores();
  settingsText = '{"theme":"mint-meadow","language":"en","autoSaveInterval":30,"backupCount":10}';
  host = installFakeHost({
    get_default_workspace: () => W,
    init_workspace: () => null,
    read_workspace_settings: () => JSON.parse(settingsText),
    save_workspace_settings: () => null,
    init_db: () => null,
    get_file_tree: () => [],
    get_all_notes: () => [],
    get_recent_notes: () => [],
    get_all_tags: () => [],
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  host.restore();
});

const workingLayout = () => document.querySelector('.app-main');
const splash = () => document.querySelector('.splash-screen');

describe('start-up', () => {
  it('shows the splash, opens the default workspace once, then the working layout', async () => {
    render(
      <StrictMode>
        <App />
      </StrictMode>,
    );
    expect(splash()?.getAttribute('aria-label')).toBe('Vardik is starting');
    expect(workingLayout()).toBeNull();
    await waitFor(() => expect(workingLayout()).not.toBeNull());
    await waitFor(() => expect(splash()).toBeNull());
    expect(host.names().filter((n) => n === 'get_default_workspace')).toHaveLength(1);
    expect(document.documentElement.getAttribute('data-theme')).toBe('mint-meadow');
    expect((await screen.findAllByText('No note selected')).length).toBeGreaterThan(0);
  });

  it('shows a failed opening with Retry, which opens the workspace once the file is repaired', async () => {
    host.on('read_workspace_settings', () => {
      if (settingsText.startsWith('{')) return JSON.parse(settingsText);
      throw 'expected value at line 1 column 1';
    });
    settingsText = 'not json';
    render(<App />);
    const retry = await screen.findByRole('button', { name: '重试' });
    expect(screen.getByText('错误: expected value at line 1 column 1')).toBeTruthy();
    fireEvent.click(retry);
    await screen.findByRole('button', { name: '重试' });
    settingsText = '{}';
    fireEvent.click(screen.getByRole('button', { name: '重试' }));
    await waitFor(() => expect(workingLayout()).not.toBeNull());
    expect(document.documentElement.getAttribute('data-theme')).toBe('sakura-spring');
  });
});

describe('the notes folder watched from the start', () => {
  it('tells once a failure the host sends as the workspace opens, then looks at the folder when the window is focused', async () => {
    const alerts: string[] = [];
    vi.spyOn(window, 'alert').mockImplementation((text) => void alerts.push(String(text)));
    // The host sends what the watcher found as it answers init_db: while the splash still shows,
    // and the page may not have taken the workspace's settings yet.
    host.on('init_db', () => {
      window.dispatchEvent(new CustomEvent(NOTES_WATCH_FAILED, { detail: { error: 'No space left on device (os error 28)' } }));
      return null;
    });
    render(<App />);
    await waitFor(() => expect(alerts).toHaveLength(1));
    expect(alerts[0]).toContain('cannot be followed as they happen (No space left on device (os error 28))');
    await waitFor(() => expect(workingLayout()).not.toBeNull());
    const trees = () => host.names().filter((n) => n === 'get_file_tree').length;
    await waitFor(() => expect(trees()).toBe(1));
    act(() => void window.dispatchEvent(new Event('focus')));
    await waitFor(() => expect(trees()).toBe(2));
    expect(alerts).toHaveLength(1);
  });
});

describe('MainLayout', () => {
  it('keeps the working layout and its dialog while the open workspace is opened again', async () => {
    useWorkspaceStore.setState({ workspacePath: W });
    useUiStore.setState({ activeDialog: 'backup' });
    render(<MainLayout initialized />);
    expect(await screen.findByRole('dialog', { name: '备份与恢复' })).toBeTruthy();
    act(() => useWorkspaceStore.setState({ isLoading: true }));
    expect(workingLayout()).not.toBeNull();
    expect(screen.getByRole('dialog', { name: '备份与恢复' })).toBeTruthy();
  });

  it('fetches the settings dialog once idle, so its first open does not wait on it', async () => {
    const idle: IdleRequestCallback[] = [];
    vi.stubGlobal('requestIdleCallback', (callback: IdleRequestCallback) => idle.push(callback));
    useWorkspaceStore.setState({ workspacePath: W, settings: { ...useWorkspaceStore.getState().settings, imageSavePath: '/i' } });
    render(<MainLayout initialized />);
    await vi.waitFor(() => expect(idle).toHaveLength(1), WAIT_BOUND_MS);
    idle.shift()!({ didTimeout: false, timeRemaining: () => 50 });
    // The next module is asked for only once the first has arrived.
    await vi.waitFor(() => expect(idle).toHaveLength(1), WAIT_BOUND_MS);
    act(() => useUiStore.getState().openDialog('settings'));
    expect(screen.getByRole('dialog', { name: '设置' })).toBeTruthy();
    vi.unstubAllGlobals();
  });

  it.each([['settings', 'Settings'], ['export', 'Export Note'], ['backup', 'Backup & Restore'], ['other', null]])(
    'dialog slot for %s',
    async (name, label) => {
      useWorkspaceStore.setState({ workspacePath: W, settings: { ...useWorkspaceStore.getState().settings, language: 'en' } });
      useUiStore.setState({ activeDialog: name });
      render(<MainLayout initialized />);
      if (label) expect(await screen.findByRole('dialog', { name: label })).toBeTruthy();
      else expect(screen.queryByRole('dialog')).toBeNull();
    },
  );

  it.each<[string, { ctrlKey?: boolean; metaKey?: boolean; shiftKey?: boolean }, boolean, string | null]>([
    ['Ctrl+F without a note', { ctrlKey: true }, false, FOCUS_GLOBAL_SEARCH],
    ['Ctrl+F with a note', { ctrlKey: true }, true, FIND_IN_NOTE],
    ['Cmd+F with a note', { metaKey: true }, true, FIND_IN_NOTE],
    ['Ctrl+Shift+F with a note', { ctrlKey: true, shiftKey: true }, true, FOCUS_GLOBAL_SEARCH],
    ['F alone', {}, true, null],
  ])('%s', (_name, modifiers, noteOpen, expected) => {
    useWorkspaceStore.setState({ workspacePath: W });
    if (noteOpen) useNoteStore.setState({ currentNote: { file_path: 'a.md' } as never });
    const seen: string[] = [];
    const record = (e: Event) => seen.push(e.type);
    window.addEventListener(FOCUS_GLOBAL_SEARCH, record);
    window.addEventListener(FIND_IN_NOTE, record);
    render(<MainLayout initialized />);
    const event = new KeyboardEvent('keydown', { key: modifiers.shiftKey ? 'F' : 'f', bubbles: true, cancelable: true, ...modifiers });
    document.body.dispatchEvent(event);
    window.removeEventListener(FOCUS_GLOBAL_SEARCH, record);
    window.removeEventListener(FIND_IN_NOTE, record);
    expect(seen).toEqual(expected ? [expected] : []);
    expect(event.defaultPrevented).toBe(expected !== null);
  });
});

describe('idle-callback scheduler', () => {
  it('is installed where missing and runs on the next task', () => {
    vi.useFakeTimers();
    const target = { setTimeout, clearTimeout } as unknown as typeof globalThis;
    ensureIdleCallback(target);
    const seen: { didTimeout: boolean; left: number }[] = [];
    target.requestIdleCallback((d) => seen.push({ didTimeout: d.didTimeout, left: d.timeRemaining() }), { timeout: 2000 });
    const cancelled = target.requestIdleCallback(() => seen.push({ didTimeout: true, left: -1 }));
    target.cancelIdleCallback(cancelled);
    expect(seen).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(seen).toEqual([{ didTimeout: false, left: 49 }]);
    vi.useRealTimers();
  });
});
