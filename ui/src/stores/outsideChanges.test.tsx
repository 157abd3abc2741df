// Another program changes the open note's file: the save never writes over what it wrote, and
// the window shows the note as its file now stands. Through the note store with the real editor.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { Editor as TiptapEditor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import Editor from '../editor/Editor';
import { deferred, installFakeHost, savingInto, type FakeHost } from '../host/fakeHost';
import BackupDialog from '../components/dialogs/BackupDialog';
import { GONE_GRACE_MS, NOTES_CHANGED, NOTES_WATCH_FAILED, useNotesFollow } from '../components/notesFollow';
import { caretAfter, installLayoutStubs, typeText } from '../test-support/editorHarness';
import { succeeded } from './actionResult';
import { useNoteStore } from './noteStore';
import { saveNote } from './noteSaving';
import { defaultFrontmatter } from '../note/frontmatter';
import { conflictPath, withNoteId } from './outsideChanges';
import { resetReports, WRITE_WAIT_MS } from './outsideReports';
import { resetStores } from './resetStores';
import { useWorkspaceStore } from './workspaceStore';
import { WAIT_BOUND_MS } from '../test-support/waitBound';

const W = '/home/u/vardik-workspace';
const PATH = 'ops/deploy.md';
const BLOCK = '---\nid: d1\ntitle: deploy\nverified: false\nfavorite: false\ncreated: 2026-01-01T00:00:00.000Z\nupdated: 2026-01-01T00:00:00.000Z\n---\n';
const BODY = 'First paragraph,\nwrapped.\n\n* one\n* two\n\nLast paragraph.\n';
const NOW = '2026-04-02T10:00:00.000Z';

let host: FakeHost;
let files: Map<string, string>;
// save_note as the host answers it, over the files of the test under way.
const saveIntoFiles = savingInto((path) => files.get(path), (path, text) => void files.set(path, text));
let alerts: string[];

beforeEach(() => {
  installLayoutStubs();
  resetStores();
  resetReports();
  files = new Map([[PATH, BLOCK + BODY]]);
  alerts = [];
  vi.spyOn(window, 'alert').mockImplementation((text) => void alerts.push(String(text)));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  host = installFakeHost({
    read_note: ({ filePath }) => {
      const raw = files.get(filePath as string);
      if (raw === undefined) throw 'No such file or directory (os error 2)';
      if (raw === UNREADABLE) throw 'stream did not contain valid UTF-8';
      return { raw };
    },
    save_note: saveIntoFiles,
    create_note: ({ filePath, initialContent }) => {
      if (files.has(filePath as string)) throw 'File exists (os error 17)';
      files.set(filePath as string, initialContent as string);
    },
    add_note_to_db: () => null,
    update_note_in_db: () => null,
    get_all_notes: () => [],
    get_file_tree: () => [...files.keys()].sort().map((path) => ({ path, name: path.split('/').pop(), is_dir: false, children: null })),
  });
  useWorkspaceStore.setState({ workspacePath: W });
});
afterEach(() => {
  cleanup();
  host.restore();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** The editor as the window holds it: a new one for each opening. */
function Window() {
  useNotesFollow();
  const generation = useNoteStore((s) => s.openGeneration);
  return <Editor key={generation} />;
}

const editor = () => (document.querySelector('.editor-surface') as HTMLElement & { editor: TiptapEditor }).editor;
/** What the editor shows: the text of each block. */
const shown = () => {
  const blocks: string[] = [];
  editor().state.doc.descendants((node) => {
    if (node.isTextblock && node.textContent) blocks.push(node.textContent);
    return !node.isTextblock;
  });
  return blocks;
};
const withUpdated = (text: string) => text.replace(/updated: .*/, 'updated: NOW');

async function open() {
  await act(() => useNoteStore.getState().openNote(PATH, W));
  render(<Window />);
}

async function save() {
  vi.useFakeTimers({ now: new Date(NOW), toFake: ['Date'] });
  await act(() => saveNote(W));
  vi.useRealTimers();
}

const THEIRS_ELSEWHERE = BLOCK + BODY.replace('Last paragraph.', 'Last paragraph, theirs.');
const THEIRS_SAME = BLOCK + BODY.replace('First paragraph,', 'First paragraph, theirs,');
const OURS = 'First paragraph, ours,\nwrapped.';
/** A file the program cannot read as a note: another program wrote it in another encoding. */
const UNREADABLE = 'the other program\'s text, in Latin-1';
const OURS_BODY = BODY.replace('First paragraph,', 'First paragraph, ours,');

interface Row {
  name: string;
  outside: string | null;
  edit: boolean;
  /** The files after Ctrl+S, `updated` as NOW; the conflict copy under CONFLICT. */
  files: Record<string, string>;
  /** What the editor shows after it, and the note it holds. */
  editor: string[] | null;
  note?: string;
  /** What the message says, in part. */
  told?: string;
}

const CONFLICT = 'the conflict copy';
const ourFile = (body: string) => withUpdated(BLOCK) + body;
const ROWS: Row[] = [
  { name: 'unchanged, no edit', outside: BLOCK + BODY, edit: false, files: { [PATH]: ourFile(BODY) }, editor: ['First paragraph,\nwrapped.', 'one', 'two', 'Last paragraph.'] },
  {
    name: 'unchanged, an edit',
    outside: BLOCK + BODY,
    edit: true,
    files: { [PATH]: ourFile(OURS_BODY) },
    editor: [OURS, 'one', 'two', 'Last paragraph.'],
  },
  { name: 'changed in another block, no edit', outside: THEIRS_ELSEWHERE, edit: false, files: { [PATH]: withUpdated(THEIRS_ELSEWHERE) }, editor: ['First paragraph,\nwrapped.', 'one', 'two', 'Last paragraph, theirs.'] },
  {
    name: 'changed in another block, an edit',
    outside: THEIRS_ELSEWHERE,
    edit: true,
    files: { [PATH]: ourFile(OURS_BODY.replace('Last paragraph.', 'Last paragraph, theirs.')) },
    editor: [OURS, 'one', 'two', 'Last paragraph, theirs.'],
  },
  { name: 'changed in the same block, no edit', outside: THEIRS_SAME, edit: false, files: { [PATH]: withUpdated(THEIRS_SAME) }, editor: ['First paragraph, theirs,\nwrapped.', 'one', 'two', 'Last paragraph.'] },
  {
    name: 'changed in the same block, an edit: the user\'s version beside it',
    outside: THEIRS_SAME,
    edit: true,
    files: { [PATH]: THEIRS_SAME, [CONFLICT]: ourFile(OURS_BODY).replace('id: d1', 'id: NEW') },
    editor: [OURS, 'one', 'two', 'Last paragraph.'],
    note: CONFLICT,
  },
  {
    name: 'unreadable now, no edit: left as it is',
    outside: UNREADABLE,
    edit: false,
    files: { [PATH]: UNREADABLE },
    editor: ['First paragraph,\nwrapped.', 'one', 'two', 'Last paragraph.'],
  },
  {
    name: 'unreadable now, an edit: left as it is, the user\'s version beside it',
    outside: UNREADABLE,
    edit: true,
    files: { [PATH]: UNREADABLE, [CONFLICT]: ourFile(OURS_BODY).replace('id: d1', 'id: NEW') },
    editor: [OURS, 'one', 'two', 'Last paragraph.'],
    note: CONFLICT,
    told: 'stream did not contain valid UTF-8',
  },
  { name: 'deleted, no edit: the note closes', outside: null, edit: false, files: {}, editor: null },
  {
    name: 'deleted, an edit: written again',
    outside: null,
    edit: true,
    files: { [PATH]: ourFile(OURS_BODY) },
    editor: [OURS, 'one', 'two', 'Last paragraph.'],
  },
];

describe('a save after another program changed the file', () => {
  it.each(ROWS)('$name', async ({ outside, edit, files: expected, editor: expectedShown, note, told }) => {
    await open();
    if (edit) act(() => (caretAfter(editor(), 'First paragraph,'), typeText(editor(), ' ours,')));
    if (outside === null) files.delete(PATH);
    else files.set(PATH, outside);
    await save();
    const copy = [...files.keys()].find((path) => path !== PATH);
    const written = Object.fromEntries([...files].map(([path, text]) => [path === copy ? CONFLICT : path, withUpdated(text).replace(/^id: (?!d1$).*$/m, 'id: NEW')]));
    expect(written).toEqual(Object.fromEntries(Object.entries(expected).map(([path, text]) => [path, withUpdated(text)])));
    const { currentNote } = useNoteStore.getState();
    if (expectedShown === null) {
      expect(currentNote).toBeNull();
      return;
    }
    expect(shown()).toEqual(expectedShown);
    expect(currentNote?.file_path).toBe(note === CONFLICT ? copy : PATH);
    expect(useNoteStore.getState().isDirty).toBe(false);
    // Said once, in the interface's language, where the two versions went apart or the note was written again.
    expect(alerts).toHaveLength(note === CONFLICT || (outside === null && edit) ? 1 : 0);
    if (told) expect(alerts[0]).toContain(told);
  });

  it('names the copy after the note and the time, and writes over no file of that name', async () => {
    expect(conflictPath('ops/deploy.md', new Date(2026, 11, 17, 9, 5, 3))).toBe('ops/deploy (conflict 2026-12-17 09-05-03).md');
    const taken = conflictPath(PATH, new Date(NOW));
    files.set(taken, 'an earlier copy');
    await open();
    act(() => (caretAfter(editor(), 'First paragraph,'), typeText(editor(), ' ours,')));
    files.set(PATH, THEIRS_SAME);
    await save();
    expect(files.get(taken)).toBe('an earlier copy');
    expect(useNoteStore.getState().currentNote?.file_path).toBe(taken.replace(/\.md$/, ' 2.md'));
  });

  it('joins what another program writes while the save is on its way', async () => {
    await open();
    act(() => (caretAfter(editor(), 'First paragraph,'), typeText(editor(), ' ours,')));
    let raced = false;
    // Its write lands after the page has worked out what to write, just before the host writes.
    host.on('save_note', (args) => {
      if (!raced) files.set(PATH, THEIRS_ELSEWHERE);
      raced = true;
      return saveIntoFiles(args);
    });
    await save();
    expect(withUpdated(files.get(PATH)!)).toBe(withUpdated(ourFile(OURS_BODY.replace('Last paragraph.', 'Last paragraph, theirs.'))));
    expect(shown()).toEqual([OURS, 'one', 'two', 'Last paragraph, theirs.']);
  });

  it.each([
    ['a key of that name inside another', '---\nid: d1\nsource:\n  id: from-another-tool\ntitle: x\n---\nBody.\n', '---\nid: NEW\nsource:\n  id: from-another-tool\ntitle: x\n---\nBody.\n'],
    ['CR LF lines, indented as a whole', '---\r\n  title: x\r\n  id: d1\r\n---\r\nBody.\r\n', '---\r\n  title: x\r\n  id: NEW\r\n---\r\nBody.\r\n'],
  ])('gives the copy its own id in the note id\'s line alone: %s', (_name, text, copy) => {
    expect(withNoteId(text, 'NEW', { ...defaultFrontmatter(), id: 'NEW' })).toBe(copy);
  });

  it('writes one copy when two saves come together', async () => {
    await open();
    act(() => (caretAfter(editor(), 'First paragraph,'), typeText(editor(), ' ours,')));
    files.set(PATH, THEIRS_SAME);
    // As the program's create_note does: a file of that name is written over.
    host.on('create_note', ({ filePath, initialContent }) => void files.set(filePath as string, initialContent as string));
    // Ctrl+S twice, or Ctrl+S as the autosave starts.
    await act(() => Promise.all([saveNote(W), saveNote(W)]));
    expect([...files.keys()]).toEqual([PATH, useNoteStore.getState().currentNote?.file_path]);
    expect(host.names().filter((name) => name === 'add_note_to_db')).toHaveLength(1);
    expect(alerts).toHaveLength(1);
  });

  it('joins an edit made while a joining save was under way with the next save', async () => {
    await open();
    act(() => (caretAfter(editor(), 'Last paragraph.'), typeText(editor(), ' ours')));
    files.set(PATH, THEIRS_SAME);
    const gate = deferred();
    host.on('save_note', async (args) => (await gate.promise, saveIntoFiles(args)));
    const saving = useNoteStore.getState().saveNote(W);
    await vi.waitFor(() => expect(host.names()).toContain('save_note'), WAIT_BOUND_MS);
    act(() => typeText(editor(), ' more'));
    gate.resolve(null);
    await act(() => saving);
    host.on('save_note', saveIntoFiles);
    await save();
    expect([...files.keys()]).toEqual([PATH]);
    expect(withUpdated(files.get(PATH)!)).toBe(withUpdated(THEIRS_SAME.replace('Last paragraph.', 'Last paragraph. ours more')));
    expect(shown()).toEqual(['First paragraph, theirs,\nwrapped.', 'one', 'two', 'Last paragraph. ours more']);
    expect(alerts).toEqual([]);
  });

  it('keeps the caret where the user was when the joined note is shown', async () => {
    files.set(PATH, BLOCK + BODY);
    await open();
    act(() => (caretAfter(editor(), 'Last'), typeText(editor(), ' ours')));
    files.set(PATH, BLOCK + 'Theirs first.\n\n' + BODY);
    await save();
    expect(shown()).toEqual(['Theirs first.', 'First paragraph,\nwrapped.', 'one', 'two', 'Last ours paragraph.']);
    const { $head } = editor().state.selection;
    expect($head.parent.textContent.slice(0, $head.parentOffset)).toBe('Last ours');
  });
});

describe('a save as another program works on the same file', () => {
  const missing = 'No such file or directory (os error 2)';
  const edit = () => act(() => (caretAfter(editor(), 'First paragraph,'), typeText(editor(), ' ours,')));
  const readCalls = () => host.names().filter((name) => name === 'read_note').length;

  it('writes the user\'s version beside the file when the note was renamed as the other program changed its title', async () => {
    await open();
    const moved = 'ops/release.md';
    const theirs = (BLOCK + BODY).replace('title: deploy', 'title: Deploy guide');
    // Renamed in the tree: the file moves, then the open note follows; the other program then retitles it.
    files.delete(PATH);
    files.set(moved, theirs);
    act(() => useNoteStore.getState().renameCurrentNote(PATH, moved, 'release'));
    await save();
    const copy = [...files.keys()].find((path) => path !== moved)!;
    expect(files.get(moved)).toBe(theirs);
    expect(withUpdated(files.get(copy)!).replace(/^id: .*$/m, 'id: NEW')).toBe(withUpdated(BLOCK.replace('title: deploy', 'title: release').replace('id: d1', 'id: NEW')) + BODY);
    expect(alerts).toHaveLength(1);
  });

  it('joins the user\'s edit with what the other program wrote again after the save found the note deleted', async () => {
    await open();
    edit();
    files.delete(PATH);
    host.on('read_note', ({ filePath }) => {
      const raw = files.get(filePath as string);
      if (raw !== undefined) return { raw };
      // Written again right after the page found it gone.
      files.set(PATH, THEIRS_ELSEWHERE);
      throw missing;
    });
    await save();
    expect([...files.keys()]).toEqual([PATH]);
    expect(withUpdated(files.get(PATH)!)).toBe(withUpdated(ourFile(OURS_BODY.replace('Last paragraph.', 'Last paragraph, theirs.'))));
    expect(shown()).toEqual([OURS, 'one', 'two', 'Last paragraph, theirs.']);
  });

  it('keeps a word typed while a save without an edit found the note deleted, and the next save writes it', async () => {
    await open();
    files.delete(PATH);
    const gate = deferred();
    const before = readCalls();
    host.on('read_note', async ({ filePath }) => {
      await gate.promise;
      const raw = files.get(filePath as string);
      if (raw === undefined) throw missing;
      return { raw };
    });
    const saving = saveNote(W);
    await vi.waitFor(() => expect(readCalls()).toBeGreaterThan(before), WAIT_BOUND_MS);
    act(() => (caretAfter(editor(), 'Last paragraph.'), typeText(editor(), ' typed')));
    gate.resolve(null);
    await act(() => saving);
    expect(useNoteStore.getState()).toMatchObject({ isDirty: true, currentNote: { file_path: PATH } });
    expect(shown()).toContain('Last paragraph. typed');
    await save();
    expect(files.get(PATH)).toContain('Last paragraph. typed');
    expect(useNoteStore.getState().isDirty).toBe(false);
  });

  it('joins an edit with a file whose line ends the other program turned to CR LF', async () => {
    await open();
    edit();
    files.set(PATH, (BLOCK + BODY).replace(/\n/g, '\r\n'));
    await save();
    expect(withUpdated(files.get(PATH)!)).toBe(withUpdated(ourFile(OURS_BODY)).replace(/\n/g, '\r\n'));
    expect(alerts).toEqual([]);
  });

  it('shows a change made outside right after the page wrote, reported before the save answered', async () => {
    await open();
    edit();
    const gate = deferred();
    host.on('save_note', async (args) => {
      await saveIntoFiles(args);
      files.set(PATH, files.get(PATH)!.replace('Last paragraph.', 'Last paragraph, theirs.'));
      window.dispatchEvent(new CustomEvent(NOTES_CHANGED, { detail: { paths: [PATH] } }));
      await gate.promise;
    });
    const saving = saveNote(W);
    await vi.waitFor(() => expect(files.get(PATH)).toContain('Last paragraph, theirs.'), WAIT_BOUND_MS);
    gate.resolve(null);
    await act(() => saving);
    await act(() => vi.waitFor(() => expect(shown()).toEqual([OURS, 'one', 'two', 'Last paragraph, theirs.']), WAIT_BOUND_MS));
    expect(useNoteStore.getState().isDirty).toBe(false);
  });
});

describe('the window following the folder', () => {
  const changed = (paths: string[] | null) => act(() => void window.dispatchEvent(new CustomEvent(NOTES_CHANGED, { detail: { paths } })));

  it.each([
    ['changed, no edit: shown as it now is', THEIRS_ELSEWHERE, false, ['First paragraph,\nwrapped.', 'one', 'two', 'Last paragraph, theirs.']],
    ['changed, an unsaved edit: kept as the user has it until the save', THEIRS_ELSEWHERE, true, [OURS, 'one', 'two', 'Last paragraph.']],
    ['written by the page itself: not shown again', null, false, ['First paragraph,\nwrapped.', 'one', 'two', 'Last paragraph.']],
  ])('%s', async (_name, outside, edit, expected) => {
    await open();
    if (outside === null) await save();
    const generation = useNoteStore.getState().openGeneration;
    if (edit) act(() => (caretAfter(editor(), 'First paragraph,'), typeText(editor(), ' ours,')));
    if (outside) files.set(PATH, outside);
    await changed([PATH]);
    // The store takes one look at the file at a time: this one answers once the report's is over.
    await act(() => useNoteStore.getState().checkOpenNote(W));
    expect(shown()).toEqual(expected);
    expect(useNoteStore.getState().openGeneration).toBe(outside && !edit ? generation + 1 : generation);
    // Only a change made outside moves the note in the tree (it is ordered by the time of the last change).
    expect(host.names().includes('get_file_tree')).toBe(Boolean(outside && !edit));
  });

  it.each([
    ['reported by its path', [PATH, 'ops/new.md']],
    ['in a report that anything may have changed (events were lost)', null],
  ])('closes the open note deleted outside, and shows the tree as it now is: %s', async (_name, paths) => {
    vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    await open();
    files.delete(PATH);
    files.set('ops/new.md', BLOCK.replace('id: d1', 'id: other'));
    await changed(paths);
    // Shown while it may still come back.
    await act(() => vi.advanceTimersByTimeAsync(GONE_GRACE_MS - 100));
    expect(useNoteStore.getState().currentNote?.file_path).toBe(PATH);
    await act(() => vi.advanceTimersByTimeAsync(200));
    await vi.waitFor(() => expect(useNoteStore.getState().currentNote).toBeNull(), WAIT_BOUND_MS);
    expect(useWorkspaceStore.getState().fileTree.map((n) => n.path)).toEqual(['ops/new.md']);
  });

  it('shows the note again that another editor renamed aside and wrote anew, and never closes it', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    await open();
    const generation = useNoteStore.getState().openGeneration;
    files.set(`${PATH}~`, files.get(PATH)!);
    files.delete(PATH);
    await changed([PATH, `${PATH}~`]);
    await act(() => vi.advanceTimersByTimeAsync(400));
    files.set(PATH, THEIRS_ELSEWHERE);
    await changed([PATH]);
    files.delete(`${PATH}~`);
    await changed([`${PATH}~`]);
    await act(() => vi.advanceTimersByTimeAsync(GONE_GRACE_MS));
    await act(() => vi.waitFor(() => expect(shown()).toContain('Last paragraph, theirs.'), WAIT_BOUND_MS));
    expect(useNoteStore.getState()).toMatchObject({ currentNote: { file_path: PATH }, openGeneration: generation + 1 });
  });

  it('says once that the folder cannot be watched, then looks again whenever the window is focused', async () => {
    await open();
    const failed = () => act(() => void window.dispatchEvent(new CustomEvent(NOTES_WATCH_FAILED, { detail: { error: 'No space left on device (os error 28)' } })));
    await failed();
    await failed();
    expect(alerts).toEqual([expect.stringContaining('No space left on device (os error 28)')]);
    files.set(PATH, THEIRS_ELSEWHERE);
    await act(async () => void window.dispatchEvent(new Event('focus')));
    await vi.waitFor(() => expect(shown()).toContain('Last paragraph, theirs.'), WAIT_BOUND_MS);
  });
});

describe('a note another program moves', () => {
  const changed = (paths: string[]) => act(() => void window.dispatchEvent(new CustomEvent(NOTES_CHANGED, { detail: { paths, writing: [] } })));
  const indexed = () => host.calls.filter((c) => c.cmd === 'update_note_in_db').map((c) => (c.args.meta as { file_path: string }).file_path);

  it.each([
    ['moved to another folder', 'other/deploy.md', ['ops/deploy.md', 'other/deploy.md']],
    ['renamed', 'ops/release.md', ['ops/deploy.md', 'ops/release.md']],
    ['renamed in its case only', 'ops/Deploy.md', ['ops/Deploy.md', 'ops/deploy.md']],
    ['in a folder renamed', 'runbooks/deploy.md', ['ops', 'runbooks']],
  ])('stays open where it went, its unsaved words joined there by the next save: %s', async (_name, to, paths) => {
    await open();
    act(() => (caretAfter(editor(), 'First paragraph,'), typeText(editor(), ' ours,')));
    files.delete(PATH);
    // Changed as it went, by the program that moved it.
    files.set(to, THEIRS_ELSEWHERE);
    await changed(paths);
    await vi.waitFor(() => expect(useNoteStore.getState().currentNote?.file_path).toBe(to), WAIT_BOUND_MS);
    expect(useNoteStore.getState().isDirty).toBe(true);
    expect(shown()).toEqual([OURS, 'one', 'two', 'Last paragraph.']);
    await save();
    expect([...files.keys()]).toEqual([to]);
    expect(withUpdated(files.get(to)!)).toBe(withUpdated(ourFile(OURS_BODY.replace('Last paragraph.', 'Last paragraph, theirs.'))));
    expect(indexed()[0]).toBe(to);
    expect(alerts).toEqual([]);
  });

  it('is followed without unsaved words, and shown as it is there', async () => {
    await open();
    files.delete(PATH);
    files.set('other/deploy.md', THEIRS_ELSEWHERE);
    await changed([PATH, 'other/deploy.md']);
    await act(() => vi.waitFor(() => expect(shown()).toContain('Last paragraph, theirs.'), WAIT_BOUND_MS));
    expect(useNoteStore.getState()).toMatchObject({ currentNote: { file_path: 'other/deploy.md' }, isDirty: false });
    expect(indexed()).toEqual(['other/deploy.md']);
  });

  it('is written where it went by a save that comes before the watcher tells of the move', async () => {
    await open();
    act(() => (caretAfter(editor(), 'First paragraph,'), typeText(editor(), ' ours,')));
    files.set('other/deploy.md', files.get(PATH)!);
    files.delete(PATH);
    const saving = saveNote(W);
    await vi.waitFor(() => expect(host.names()).toContain('read_note'), WAIT_BOUND_MS);
    await changed([PATH, 'other/deploy.md']);
    await act(() => saving);
    expect([...files.keys()]).toEqual(['other/deploy.md']);
    expect(files.get('other/deploy.md')).toContain(OURS);
    expect(useNoteStore.getState()).toMatchObject({ currentNote: { file_path: 'other/deploy.md' }, isDirty: false });
    expect(indexed()[0]).toBe('other/deploy.md');
    expect(alerts).toEqual([]);
  });

  it('is not taken for another note of another id that came in the same report', async () => {
    await open();
    act(() => (caretAfter(editor(), 'First paragraph,'), typeText(editor(), ' ours,')));
    files.delete(PATH);
    files.set('ops/new.md', BLOCK.replace('id: d1', 'id: other'));
    await changed([PATH, 'ops/new.md']);
    await save();
    expect(files.get('ops/new.md')).toBe(BLOCK.replace('id: d1', 'id: other'));
    expect(files.get(PATH)).toContain(OURS);
    expect(alerts).toHaveLength(1);
  });
});

describe('a note another program is still writing', () => {
  const HALF = BLOCK + 'First paragraph,\n';
  const report = (writing: string[]) => act(() => void window.dispatchEvent(new CustomEvent(NOTES_CHANGED, { detail: { paths: [PATH], writing } })));

  it.each([
    ['shown once it is closed, never half written', false],
    ['a save waits for it to be closed, then joins', true],
  ])('%s', async (_name, edit) => {
    await open();
    if (edit) act(() => (caretAfter(editor(), 'Last paragraph.'), typeText(editor(), ' ours')));
    files.set(PATH, HALF);
    await report([PATH]);
    const saving = edit ? saveNote(W) : null;
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    // Not the half it holds now.
    expect(shown()).toHaveLength(4);
    expect(host.names()).not.toContain('save_note');
    files.set(PATH, THEIRS_SAME);
    await report([]);
    await act(async () => void (await saving));
    if (edit) expect(withUpdated(files.get(PATH)!)).toBe(withUpdated(THEIRS_SAME.replace('Last paragraph.', 'Last paragraph. ours')));
    await act(() => vi.waitFor(() => expect(shown()[0]).toBe('First paragraph, theirs,\nwrapped.'), WAIT_BOUND_MS));
  });

  it('is written over no sooner than a few seconds on, where it is never closed', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    await open();
    act(() => (caretAfter(editor(), 'Last paragraph.'), typeText(editor(), ' ours')));
    files.set(PATH, THEIRS_SAME);
    await report([PATH]);
    const saving = saveNote(W);
    await act(() => vi.advanceTimersByTimeAsync(WRITE_WAIT_MS - 500));
    expect(host.names()).not.toContain('save_note');
    await act(() => vi.advanceTimersByTimeAsync(WRITE_WAIT_MS));
    await act(async () => void (await saving));
    expect(withUpdated(files.get(PATH)!)).toBe(withUpdated(THEIRS_SAME.replace('Last paragraph.', 'Last paragraph. ours')));
  });
});

describe('a restore from the Backup dialog', () => {
  const BACKUP = { name: 'backup-1.zip', path: `${W}/backups/backup-1.zip`, size: 10, modified: '2026-03-01T08:05:09+00:00' };

  async function restore(restored: string) {
    host.on('get_backup_list', () => [BACKUP]);
    host.on('restore_backup', () => void files.set(PATH, restored));
    useWorkspaceStore.setState((state) => ({ initWorkspace: vi.fn(async () => succeeded()), settings: { ...state.settings, language: 'en' } }));
    render(<BackupDialog />);
    fireEvent.click((await screen.findAllByRole('option'))[0]);
    fireEvent.click(screen.getByRole('button', { name: 'Restore Selected' }));
    await screen.findByRole('status');
  }

  it('keeps an unsaved edit, which the next save joins with the restored note', async () => {
    await open();
    act(() => (caretAfter(editor(), 'First paragraph,'), typeText(editor(), ' ours,')));
    await restore(THEIRS_ELSEWHERE);
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(useNoteStore.getState()).toMatchObject({ currentNote: { file_path: PATH }, isDirty: true });
    expect(shown()).toEqual([OURS, 'one', 'two', 'Last paragraph.']);
    await save();
    expect(withUpdated(files.get(PATH)!)).toBe(withUpdated(ourFile(OURS_BODY.replace('Last paragraph.', 'Last paragraph, theirs.'))));
    expect(alerts).toEqual([]);
  });

  it('shows the note as restored where it has no unsaved edit', async () => {
    await open();
    await restore(THEIRS_ELSEWHERE);
    await act(() => vi.waitFor(() => expect(shown()).toContain('Last paragraph, theirs.'), WAIT_BOUND_MS));
  });
});
