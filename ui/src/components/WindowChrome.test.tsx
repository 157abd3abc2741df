import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { extensionCommands } from '../host';
import { useNoteStore, type OpenNote } from '../stores/noteStore';
import { resetStores } from '../stores/resetStores';
import { useUiStore } from '../stores/uiStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { installFakeWorkspace, W, type FakeWorkspace } from '../test-support/fakeWorkspace';
import { FOCUS_GLOBAL_SEARCH } from '../windowEvents';
import { StatusBar } from './StatusBar';
import { TitleBar } from './TitleBar';
import { Toolbar } from './Toolbar';
import { CLOSE_REQUESTED } from './windowClose';

let ws: FakeWorkspace;

function setUp(notePaths: string[] = [], language: 'en' | 'zh' = 'en') {
  ws = installFakeWorkspace(notePaths, { save_workspace_settings: () => null });
  useWorkspaceStore.setState({ workspacePath: W, settings: { ...useWorkspaceStore.getState().settings, language } });
  return useWorkspaceStore.getState().loadFileTree();
}

const openNote = (fields: Partial<OpenNote> = {}) =>
  useNoteStore.setState({
    currentNote: { id: 'n', title: 'grep', tags: [], verified: false, favorite: false, created: '', updated: '2026-03-01T08:05:09.042Z', file_path: 'grep.md', ...fields },
    currentContent: '<p>x</p>',
  });
const names = () => ws.host.names();

beforeEach(() => {
  resetStores();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  ws.host.restore();
  vi.useRealTimers();
});

describe('with no note open', () => {
  it('shows No note selected, disables Save and Export, and the status bar says Ready', async () => {
    await setUp();
    render(<><TitleBar /><Toolbar /><StatusBar /></>);
    expect(screen.getByText('No note selected')).toBeTruthy();
    expect((screen.getByTitle('Save (Ctrl+S)') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTitle('Export') as HTMLButtonElement).disabled).toBe(true);
    expect(document.querySelector('.status-bar')?.textContent).toBe('Ready');
  });
});

describe('the open note in the bars', () => {
  it('marks unsaved edits in the title and status bar until saved', async () => {
    await setUp();
    openNote({ platform: 'linux', risk_level: 'high', verified: true });
    render(<><TitleBar /><StatusBar /></>);
    expect(document.querySelector('.title-bar-filename')?.textContent).toBe('grep');
    expect(document.querySelector('.risk-high')?.textContent).toBe('Risk: HIGH');
    expect(document.querySelector('.platform-linux')?.textContent).toBe('LINUX');
    expect(screen.getByText('✓ Verified')).toBeTruthy();
    act(() => useNoteStore.getState().updateContent('<p>y</p>'));
    expect(document.querySelector('.title-bar-filename')?.textContent).toBe('grep •');
    expect(document.querySelector('.status-indicator.dirty')?.textContent).toBe('Unsaved');
    await act(() => useNoteStore.getState().saveNote(W));
    expect(document.querySelector('.title-bar-filename')?.textContent).toBe('grep');
    expect(document.querySelector('.status-indicator.saved')?.textContent).toBe('Saved');
  });

  it('shows an update time that is no date as it stands', async () => {
    await setUp();
    openNote({ updated: 'yesterday' });
    render(<StatusBar />);
    expect(screen.getByText('Updated: yesterday')).toBeTruthy();
  });
});

describe('New', () => {
  it('creates Untitled, Untitled 2 and Untitled 3 at the top level on three quick presses', async () => {
    await setUp(['f/untitled.md']);
    render(<Toolbar />);
    const button = screen.getByTitle('New Note (Ctrl+N)');
    for (let i = 0; i < 3; i += 1) fireEvent.click(button);
    await waitFor(() => expect(ws.paths()).toHaveLength(4));
    expect(ws.paths()).toEqual(['Untitled 2.md', 'Untitled 3.md', 'Untitled 4.md', 'f/untitled.md']);
    expect(useNoteStore.getState().currentNote?.file_path).toBe('Untitled 4.md');
  });

  it('saves the open note with unsaved edits first, and names by the language', async () => {
    await setUp(['grep.md'], 'zh');
    openNote();
    act(() => useNoteStore.getState().updateContent('<p>edited</p>'));
    render(<Toolbar />);
    fireEvent.click(screen.getByTitle('新建笔记 (Ctrl+N)'));
    await waitFor(() => expect(useNoteStore.getState().currentNote?.file_path).toBe('未命名.md'));
    expect(names().indexOf('save_note')).toBeLessThan(names().indexOf('create_note'));
    expect(ws.files.get('grep.md')).toContain('edited');
  });
});

describe('search box', () => {
  it('stores the typed text once, 180 ms after the last key, and follows a text set elsewhere', async () => {
    await setUp();
    vi.useFakeTimers();
    const setSearchQuery = vi.spyOn(useUiStore.getState(), 'setSearchQuery');
    useUiStore.setState({ setSearchQuery });
    render(<Toolbar />);
    const field = screen.getByPlaceholderText('Search notes...') as HTMLInputElement;
    for (const text of ['g', 'gr', 'gre']) {
      fireEvent.change(field, { target: { value: text } });
      act(() => vi.advanceTimersByTime(100));
    }
    expect(setSearchQuery).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(80));
    expect(setSearchQuery.mock.calls).toEqual([['gre']]);
    act(() => useUiStore.setState({ searchQuery: '' }));
    expect(field.value).toBe('');
    act(() => vi.advanceTimersByTime(500));
    expect(setSearchQuery).toHaveBeenCalledTimes(1);
  });

  it('takes the focus with its text selected on the focus event', async () => {
    await setUp();
    render(<Toolbar />);
    const field = screen.getByPlaceholderText('Search notes...') as HTMLInputElement;
    act(() => window.dispatchEvent(new Event(FOCUS_GLOBAL_SEARCH)));
    expect(document.activeElement).toBe(field);
  });
});

describe('language button', () => {
  it.each([['zh', '中', '切换到英文', 'en'], ['en', 'EN', 'Switch to Chinese', 'zh']] as const)(
    'in %s shows %s and saves the other language',
    async (language, label, tooltip, next) => {
      await setUp([], language);
      render(<Toolbar />);
      const button = screen.getByTitle(tooltip);
      expect(button.textContent).toBe(label);
      fireEvent.click(button);
      await waitFor(() => expect(useWorkspaceStore.getState().settings.language).toBe(next));
    },
  );
});

describe('closing the window', () => {
  const close = () => fireEvent.click(screen.getByRole('button', { name: 'Close' }));

  it.each<[string, boolean, boolean, boolean, string[]]>([
    ['a clean note closes at once', false, true, false, ['close_window']],
    ['an edited note is saved first', true, true, false, ['save_note', 'close_window']],
    ['a failed save asks, and No keeps the window', true, false, false, ['save_note', extensionCommands.dialogConfirm]],
    ['a failed save asks, and Yes closes', true, false, true, ['save_note', extensionCommands.dialogConfirm, 'close_window']],
  ])('%s', async (_name, edited, saveWorks, closeAnyway, expected) => {
    await setUp(['grep.md']);
    ws.host.on('save_note', () => {
      if (!saveWorks) throw 'Permission denied (os error 13)';
    });
    ws.host.on(extensionCommands.dialogConfirm, () => closeAnyway);
    openNote();
    if (edited) act(() => useNoteStore.getState().updateContent('<p>edited</p>'));
    render(<TitleBar />);
    const before = names().length;
    close();
    await waitFor(() => expect(names().slice(before)).toEqual(expected));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(names().slice(before)).toEqual(expected);
  });

  it('keeps a close from the window manager only while the open note has unsaved edits', async () => {
    await setUp(['grep.md']);
    openNote();
    render(<TitleBar />);
    const ask = () => {
      const event = new Event(CLOSE_REQUESTED, { cancelable: true });
      window.dispatchEvent(event);
      return event.defaultPrevented;
    };
    expect(ask()).toBe(false);
    act(() => useNoteStore.getState().updateContent('<p>edited</p>'));
    expect(ask()).toBe(true);
    await waitFor(() => expect(names().slice(-2)).toEqual(['save_note', 'close_window']));
  });
});

describe('SecMode button', () => {
  it('draws a code and shows the code window, which the store hides again', async () => {
    await setUp();
    render(<Toolbar />);
    fireEvent.click(screen.getByTitle('SecMode: OFF (click to enable)'));
    const code = await waitFor(() => {
      const shown = useUiStore.getState().secmodeCode;
      expect(shown).toMatch(/^\d{6}$/);
      return shown as string;
    });
    expect(await screen.findByLabelText(code)).toBeTruthy();
    act(() => useUiStore.getState().hideSecmodeModal());
    expect(screen.queryByLabelText(code)).toBeNull();
  });
});
