import { act, cleanup, fireEvent, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useNoteStore } from '../stores/noteStore';
import { resetStores } from '../stores/resetStores';
import { useUiStore } from '../stores/uiStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { deferred, savingInto } from '../host/fakeHost';
import { installFakeWorkspace, W, type FakeWorkspace } from '../test-support/fakeWorkspace';
import { createUntitledNote } from './noteCreation';
import { NOTES_CHANGED, useNotesFollow } from './notesFollow';
import { Sidebar } from './Sidebar';

let ws: FakeWorkspace;
let alertSpy: ReturnType<typeof vi.fn>;

async function mount(notePaths: string[], open?: string) {
  ws = installFakeWorkspace(notePaths);
  useWorkspaceStore.setState({ workspacePath: W, settings: { ...useWorkspaceStore.getState().settings, language: 'en' } });
  await useWorkspaceStore.getState().loadFileTree();
  if (open) await useNoteStore.getState().openNote(open, W);
  render(<Sidebar />);
}

const row = (path: string) => {
  const found = [...document.querySelectorAll<HTMLElement>('[data-path]')].find((e) => e.dataset.path === path);
  if (!found) throw new Error(`no row ${path}`);
  return found;
};
const rowPaths = () => [...document.querySelectorAll('[data-path]')].map((e) => e.getAttribute('data-path'));
const menuItem = (path: string, label: string) => {
  fireEvent.contextMenu(row(path), { clientX: 10, clientY: 10 });
  fireEvent.click(within(screen.getByRole('menu')).getByText(label));
};
const renameTo = (path: string, text: string, menuLabel = 'Rename') => {
  menuItem(path, menuLabel);
  const field = row(path).querySelector('input.inline-rename-input') as HTMLInputElement;
  fireEvent.change(field, { target: { value: text } });
  fireEvent.keyDown(field, { key: 'Enter' });
};
const calls = (cmd: string) => ws.host.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const moveTo = (path: string, destination: string) => {
  menuItem(path, 'Move to...');
  fireEvent.change(screen.getByLabelText('Destination'), { target: { value: destination } });
  fireEvent.click(within(screen.getByRole('dialog', { name: 'Move Note' })).getByRole('button', { name: 'Move to...' }));
};

beforeEach(() => {
  resetStores();
  alertSpy = vi.fn();
  vi.stubGlobal('alert', alertSpy);
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  ws.host.restore();
  vi.unstubAllGlobals();
});

describe('the tree', () => {
  it('opens every folder at first, keeps a closed one closed, filters by name and says when nothing is left', async () => {
    await mount(['a/b/x.md', 'c/y.md', 'top.md']);
    expect(rowPaths()).toEqual(['a', 'a/b', 'a/b/x.md', 'c', 'c/y.md', 'top.md']);
    fireEvent.click(row('a'));
    expect(rowPaths()).toEqual(['a', 'c', 'c/y.md', 'top.md']);
    await act(() => useWorkspaceStore.getState().createFolder('d'));
    expect(rowPaths()).toEqual(['a', 'c', 'c/y.md', 'd', 'top.md']);
    act(() => useUiStore.getState().setSearchQuery(' Y '));
    expect(rowPaths()).toEqual(['c', 'c/y.md']);
    act(() => useUiStore.getState().setSearchQuery('zzz'));
    expect(screen.getByText('No notes yet')).toBeTruthy();
    act(() => useUiStore.getState().setSearchQuery(''));
    expect(rowPaths()).toEqual(['a', 'c', 'c/y.md', 'd', 'top.md']);
  });

  it('saves the open note with unsaved edits before opening the clicked one', async () => {
    await mount(['a.md', 'b.md'], 'a.md');
    act(() => useNoteStore.getState().updateContent('<p>changed</p>'));
    fireEvent.click(row('b.md'));
    await waitFor(() => expect(useNoteStore.getState().currentNote?.file_path).toBe('b.md'));
    // The save is checked against the file as the page read it: another program's change is never written over.
    expect(ws.host.names().filter((n) => n === 'save_note' || n === 'read_note')).toEqual(['read_note', 'save_note', 'read_note']);
    expect(ws.host.calls.find((c) => c.cmd === 'save_note')!.args.expectedHash).toMatch(/^[0-9a-f]{64}$/);
    expect(ws.files.get('a.md')).toContain('changed');
  });

  it('saves an edit typed while that save was written too, then opens the clicked one', async () => {
    await mount(['a.md', 'b.md'], 'a.md');
    const written = deferred();
    const save = savingInto((path) => ws.files.get(path), (path, text) => void ws.files.set(path, text));
    ws.host.on('save_note', async (args) => {
      await written.promise;
      return save(args);
    });
    act(() => useNoteStore.getState().updateContent('<p>one</p>'));
    fireEvent.click(row('b.md'));
    await waitFor(() => expect(ws.host.names()).toContain('save_note'));
    act(() => useNoteStore.getState().updateContent('<p>one two</p>'));
    await act(async () => written.resolve(null));
    await waitFor(() => expect(useNoteStore.getState().currentNote?.file_path).toBe('b.md'));
    expect(ws.files.get('a.md')).toContain('one two');
    expect(alertSpy).not.toHaveBeenCalled();
  });

  it('ticks with Ctrl, extends with Shift, and deletes the ticked notes after the batch confirmation', async () => {
    await mount(['f/a.md', 'f/b.md', 'f/c.md', 'g.md'], 'f/b.md');
    fireEvent.click(row('f/a.md'), { ctrlKey: true });
    fireEvent.click(row('f/c.md'), { shiftKey: true });
    expect(screen.getByText('3 selected')).toBeTruthy();
    expect(row('g.md').className).toContain('revealed');
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    const dialog = screen.getByRole('dialog', { name: 'Confirm Delete' });
    expect(within(dialog).getByText('Delete 3 item(s)?')).toBeTruthy();
    expect(within(dialog).getByText('This action cannot be undone.')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(calls('delete_notes_batch')[0].filePaths).toEqual(['f/a.md', 'f/b.md', 'f/c.md']);
    expect(ws.paths()).toEqual(['g.md']);
    expect(screen.queryByText(/selected/)).toBeNull();
    expect(useNoteStore.getState().currentNote).toBeNull();
  });
});

describe('operations', () => {
  it('creates a category from the cleaned name, and nothing from a name that cleans to empty', async () => {
    await mount([]);
    for (const typed of ['  My:Cat?  ', ' ?? ']) {
      fireEvent.click(screen.getByRole('button', { name: 'New Category' }));
      const field = screen.getByPlaceholderText('Category name');
      fireEvent.change(field, { target: { value: typed } });
      fireEvent.keyDown(field, { key: 'Enter' });
      await waitFor(() => expect(screen.queryByPlaceholderText('Category name')).toBeNull());
    }
    expect(calls('create_folder')).toEqual([{ workspacePath: W, folderPath: 'MyCat' }]);
    expect(rowPaths()).toEqual(['MyCat']);
  });

  it('creates Untitled 3 in a folder holding Untitled and untitled 2, and opens it', async () => {
    await mount(['f/Untitled.md', 'f/untitled 2.md', 'Untitled 3.md']);
    fireEvent.click(row('f'));
    menuItem('f', 'New note here');
    await waitFor(() => expect(useNoteStore.getState().currentNote?.file_path).toBe('f/Untitled 3.md'));
    expect(ws.files.has('f/Untitled 3.md')).toBe(true);
    // Already open from its creation: no second reading, no second editor.
    expect(ws.host.names()).not.toContain('read_note');
    expect(row('f/Untitled 3.md').className).toContain('active');
  });

  it('renames a note to Report.MD as Report.md, and refuses a name that another note has in any case', async () => {
    await mount(['f/a.md', 'f/Other.md'], 'f/a.md');
    renameTo('f/a.md', 'Report.MD');
    await waitFor(() => expect(ws.paths()).toEqual(['f/Other.md', 'f/Report.md']));
    expect(useNoteStore.getState().currentNote).toMatchObject({ file_path: 'f/Report.md', title: 'Report' });
    renameTo('f/Report.md', 'other');
    expect(alertSpy).toHaveBeenCalledWith('A note with the same name already exists: other');
    renameTo('f/Report.md', 'REPORT');
    await waitFor(() => expect(ws.paths()).toEqual(['f/Other.md', 'f/REPORT.md']));
    expect(calls('rename_note')).toHaveLength(2);
  });

  it('keeps the name on Escape and follows a renamed folder with the open note', async () => {
    await mount(['Linux/grep.md'], 'Linux/grep.md');
    menuItem('Linux', 'Rename Folder');
    const field = row('Linux').querySelector('input') as HTMLInputElement;
    fireEvent.change(field, { target: { value: 'Unix' } });
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(calls('rename_note')).toEqual([]);
    renameTo('Linux', 'Unix', 'Rename Folder');
    await waitFor(() => expect(ws.paths()).toEqual(['Unix/grep.md']));
    expect(useNoteStore.getState().currentNote).toMatchObject({ file_path: 'Unix/grep.md', title: 'Linux/grep.md' });
    expect(rowPaths()).toEqual(['Unix', 'Unix/grep.md']);
  });

  it('moves a note, keeps the dialog open on a clash, and closes it on the own folder', async () => {
    await mount(['a/n.md', 'b/N.md', 'c/d/x.md'], 'a/n.md');
    menuItem('a/n.md', 'Move to...');
    const dialog = screen.getByRole('dialog', { name: 'Move Note' });
    const select = within(dialog).getByLabelText('Destination') as HTMLSelectElement;
    expect([...select.options].map((o) => [o.value, o.text])).toEqual([
      ['', 'Root Directory'], ['a', 'a'], ['b', 'b'], ['c', 'c'], ['c/d', '\u00a0\u00a0d'],
    ]);
    expect(select.value).toBe('a');
    fireEvent.change(select, { target: { value: 'b' } });
    const moveButton = within(dialog).getByRole('button', { name: 'Move to...' }) as HTMLButtonElement;
    fireEvent.click(moveButton);
    expect(alertSpy).toHaveBeenCalledWith('A note with the same name already exists: n');
    await waitFor(() => expect(moveButton.disabled).toBe(false));
    expect(screen.getByRole('dialog', { name: 'Move Note' })).toBeTruthy();
    fireEvent.change(select, { target: { value: 'c/d' } });
    fireEvent.click(moveButton);
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(ws.paths()).toEqual(['b/N.md', 'c/d/n.md', 'c/d/x.md']);
    expect(useNoteStore.getState().currentNote).toMatchObject({ file_path: 'c/d/n.md', title: 'n' });
    menuItem('c/d/n.md', 'Move to...');
    fireEvent.click(screen.getByRole('button', { name: 'Move to...' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(calls('rename_note')).toHaveLength(1);
  });

  it('deletes the folder holding the open note and opens the first indexed note still present', async () => {
    await mount(['f/a.md', 'keep.md'], 'f/a.md');
    ws.index.push({ id: '1', title: 'a', file_path: 'f/a.md', tags: [], verified: false, favorite: false, created: '', updated: '' });
    ws.index.push({ id: '2', title: 'k', file_path: 'keep.md', tags: [], verified: false, favorite: false, created: '', updated: '' });
    menuItem('f', 'Delete Folder');
    const dialog = screen.getByRole('dialog', { name: 'Confirm Delete' });
    expect(within(dialog).getByText('Are you sure you want to delete this item?')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(useNoteStore.getState().currentNote?.file_path).toBe('keep.md'));
    expect(ws.paths()).toEqual(['keep.md']);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows a folder in the file manager, a note selected in its folder', async () => {
    await mount(['f/a.md']);
    menuItem('f', 'Open in Folder');
    menuItem('f/a.md', 'Open in Folder');
    await waitFor(() => expect(ws.host.names().slice(-2)).toEqual(['open_path', 'open_path_with_selection']));
    expect(calls('open_path')[0]).toEqual({ path: `${W}/notes/f` });
    expect(calls('open_path_with_selection')[0]).toEqual({ path: `${W}/notes/f/a.md` });
  });
});

describe('the folder watch reporting the page\'s own rename', () => {
  // Its batch can be due before the page has loaded the tree again after the rename.
  it.each<[string, () => void, string[], string]>([
    ['a rename', () => renameTo('f/a.md', 'b'), ['f/a.md', 'f/b.md'], 'f/b.md'],
    ['a rename of its folder', () => renameTo('f', 'g', 'Rename Folder'), ['f', 'g'], 'g/a.md'],
    ['a move', () => moveTo('f/a.md', ''), ['a.md', 'f/a.md'], 'a.md'],
  ])('early, after %s, looks at the open note where it now is and keeps it open', async (_name, op, reported, moved) => {
    await mount(['f/a.md', 'keep.md'], 'f/a.md');
    renderHook(() => useNotesFollow());
    const reloaded = deferred();
    ws.host.on('get_file_tree', async () => {
      await reloaded.promise;
      return ws.tree();
    });
    op();
    await waitFor(() => expect(ws.host.names()).toContain('get_file_tree'));
    const reads = calls('read_note').length;
    act(() => void window.dispatchEvent(new CustomEvent(NOTES_CHANGED, { detail: { paths: reported } })));
    await waitFor(() => expect(calls('read_note')).toHaveLength(reads + 1));
    expect(calls('read_note')[reads].filePath).toBe(moved);
    await act(async () => reloaded.resolve(null));
    await waitFor(() => expect(rowPaths()).toContain(moved));
    expect(useNoteStore.getState().currentNote?.file_path).toBe(moved);
    expect(document.querySelector('.file-tree-item.active')?.getAttribute('data-path')).toBe(moved);
  });
});

describe('a failed command', () => {
  const refused = 'Permission denied (os error 13)';
  const confirmDelete = () =>
    fireEvent.click(within(screen.getByRole('dialog', { name: 'Confirm Delete' })).getByRole('button', { name: 'Delete' }));
  const ops: Record<string, () => void> = {
    'delete the open note': () => (menuItem('f/a.md', 'Delete'), confirmDelete()),
    'delete its folder': () => (menuItem('f', 'Delete Folder'), confirmDelete()),
    'delete the ticked notes': () => {
      fireEvent.click(row('f/a.md'), { ctrlKey: true });
      fireEvent.click(row('keep.md'), { ctrlKey: true });
      fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
      confirmDelete();
    },
    'create a category': () => {
      fireEvent.click(screen.getByRole('button', { name: 'New Category' }));
      const field = screen.getByPlaceholderText('Category name');
      fireEvent.change(field, { target: { value: 'Net' } });
      fireEvent.keyDown(field, { key: 'Enter' });
    },
    'rename the open note': () => renameTo('f/a.md', 'b'),
    'move the open note': () => moveTo('f/a.md', ''),
    'open another note': () => fireEvent.click(row('keep.md')),
    'make a note in the folder': () => menuItem('f', 'New note here'),
    'make a note from the toolbar': () => void createUntitledNote(),
  };
  const kept = 'The open note could not be saved. It stays open so that its changes are not lost.';

  it.each<[string, string, string, boolean?]>([
    ['delete the open note', 'delete_note', `Failed to delete note: ${refused}`],
    ['delete its folder', 'delete_note', `Failed to delete note: ${refused}`],
    ['delete the ticked notes', 'delete_notes_batch', 'Failed to delete: f/a.md, keep.md'],
    ['create a category', 'create_folder', `Failed to create folder: ${refused}`],
    ['rename the open note', 'rename_note', `Failed to rename: ${refused}`],
    ['move the open note', 'rename_note', 'Failed to move note: f/a.md'],
    ['open another note', 'read_note', `Failed to open note: ${refused}`],
    ['make a note in the folder', 'create_note', `Failed to create note: ${refused}`],
    ['make a note from the toolbar', 'create_note', `Failed to create note: ${refused}`],
    ['open another note', 'save_note', kept, true],
    ['make a note in the folder', 'save_note', kept, true],
    ['make a note from the toolbar', 'save_note', kept, true],
  ])('%s (%s) says so and leaves tree, open note and stores as they were', async (op, command, text, edited) => {
    await mount(['f/a.md', 'keep.md'], 'f/a.md');
    await act(() => useWorkspaceStore.getState().loadAllNotes());
    if (edited) act(() => useNoteStore.getState().updateContent('<p>typed</p>'));
    ws.host.on(command, () => {
      throw refused;
    });
    const snapshot = () => {
      const { fileTree, allNotes } = useWorkspaceStore.getState();
      const { currentNote, currentContent, isDirty } = useNoteStore.getState();
      return { rows: rowPaths(), fileTree, allNotes, currentNote, currentContent, isDirty };
    };
    const before = snapshot();
    const files = ws.paths();
    ops[op]();
    await waitFor(() => expect(alertSpy).toHaveBeenCalledWith(text));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(snapshot()).toEqual(before);
    expect(ws.paths()).toEqual(files);
    expect(alertSpy).toHaveBeenCalledTimes(1);
  });

  it('closes a ticked open note only when its own deletion went through', async () => {
    await mount(['f/a.md', 'keep.md', 'z.md'], 'f/a.md');
    ws.host.on('delete_notes_batch', () => {
      ws.files.delete('keep.md');
      return { success_count: 1, failed_paths: ['f/a.md'] };
    });
    fireEvent.click(row('f/a.md'), { ctrlKey: true });
    fireEvent.click(row('keep.md'), { ctrlKey: true });
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    confirmDelete();
    await waitFor(() => expect(alertSpy).toHaveBeenCalledWith('Failed to delete: f/a.md'));
    expect(rowPaths()).toEqual(['f', 'f/a.md', 'z.md']);
    expect(useNoteStore.getState().currentNote?.file_path).toBe('f/a.md');
  });
});

describe('context menu', () => {
  it('opens at the placed point, closes on Escape and on a press outside', async () => {
    await mount(['a.md']);
    vi.stubGlobal('innerWidth', 1200);
    vi.stubGlobal('innerHeight', 800);
    fireEvent.contextMenu(row('a.md'), { clientX: 1190, clientY: 790 });
    const menu = screen.getByRole('menu');
    expect([menu.style.left, menu.style.top]).toEqual(['1032px', '672px']);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.contextMenu(row('a.md'));
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
