// The one note open in the editor: its front matter with its path, its body as editor HTML,
// and whether it has unsaved changes.
import type { Node as DocNode } from '@tiptap/pm/model';
import { create, type StoreApi } from 'zustand';
import { assetUrlsToImageRefs } from '../editor/imageRefs';
import { invokeCommand } from '../host';
import { composeNoteFile, serializeFrontmatter, titleFromPath, updateBlockLines, withNewBlock, type Frontmatter } from '../note/frontmatter';
import { editorHtmlToMarkdown } from '../note/htmlToMarkdown';
import { type SourceSave } from '../note/noteSource';
import { isoNow, newUuid } from '../note/time';
import { OpenedNoteFile } from './openedNoteFile';
import { conflictPath, CREATE_ONLY, mergeNoteFiles, NOTE_CHANGED_ON_DISK, withNoteId } from './outsideChanges';
import { sha256Hex } from './textDigest';

export interface OpenNote extends Frontmatter {
  file_path: string;
}

/**
 * Where the open note's HTML comes from after an edit: the editor of one opening. Serialising a
 * large note takes longer than a key press may, so an edit only counts; the HTML is read when
 * something needs it.
 */
export interface ContentSource {
  openGeneration: number;
  read(): string;
  /** The editor's document as it stands now. */
  doc?(): DocNode;
  /** Where the user is in the note: kept when the note is shown again as its file now stands. */
  view?(): NoteView;
}

/** The scroll position and the caret of the open note, by the text of the block it is in. */
export interface NoteView {
  scrollTop: number;
  caret: { text: string; nth: number; index: number; offset: number } | null;
  focused: boolean;
}

/**
 * What became of a save: `none` where nothing was to be written (no note open, or a locked one);
 * `closed` where the note was gone outside without an unsaved edit, `kept` where it could not be
 * read without one (nothing written for either); `again` where it was written again after it was
 * deleted outside; `conflict` and `unreadable` where the user's version went beside the file as
 * `copy`, which is the open note now.
 */
export type SaveOutcome =
  | { kind: 'none' | 'saved' | 'merged' | 'closed' | 'kept' }
  | { kind: 'failed'; error: string }
  | { kind: 'again'; note: string }
  | { kind: 'conflict'; note: string; copy: string }
  | { kind: 'unreadable'; note: string; copy: string; error: string };

export interface NoteState {
  currentNote: OpenNote | null;
  currentContent: string;
  /** The open note's body as read from its file; shown as plain text if the editor rejects `currentContent`. */
  currentBody: string;
  isDirty: boolean;
  /**
   * The open note is locked by note encryption: its body is ciphertext and its block holds keys
   * the page does not know, so the page shows it read-only and never writes it.
   */
  isLocked: boolean;
  /** Counts every opening or creation; the editor is keyed by it so each gets a fresh instance. */
  openGeneration: number;
  /** Counts the edits of the open note; the autosave waits for a pause after the last one. */
  changeCount: number;
  /** `changeCount` when `currentContent` was last brought up to date. */
  contentChangeCount: number;
  contentSource: ContentSource | null;
  noteFile: OpenedNoteFile | null;
  /** The view the editor of this generation takes on, when the note is shown again after a change made outside. */
  pendingView: { generation: number; view: NoteView } | null;

  /** Answers the command's error when the note could not be read (after its console line). */
  openNote(notePath: string, workspacePath: string): Promise<string | undefined>;
  /** Saves the open note, one save or look at its file at a time; the caller tells the user what became of it. */
  saveNote(workspacePath: string): Promise<SaveOutcome>;
  /** Answers the error of the command that failed when the note was not made the open note. */
  createNewNote(workspacePath: string, notePath: string, title: string): Promise<string | undefined>;
  updateContent(html: string): void;
  /** Records an edit in the attached editor, whose HTML is read later. */
  markChanged(): void;
  /** The open note's editor HTML as it stands now (read from the editor when it has changed). */
  takeContent(): string;
  attachContentSource(source: ContentSource): void;
  /** Takes the source's last edits into the store, then lets it go. */
  detachContentSource(source: ContentSource): void;
  renameCurrentNote(oldPath: string, newPath: string, newName: string): void;
  clearCurrentNote(): void;
  /**
   * Looks at the open note's file after another program may have changed it, once the saves under
   * way have answered: shows it as it now is when the page holds no unsaved edit (closes it when
   * the file is gone); leaves an unsaved edit to the save, which joins the two. Answers what it found.
   */
  checkOpenNote(workspacePath: string): Promise<'same' | 'changed' | 'gone' | 'unsaved' | 'unknown'>;
}

export const SERIALISED_MEASURE = 'vardik: note serialised';
/** How long a save waited for the digest of the file as the page left it before it could write. */
export const CHECKED_MEASURE = 'vardik: note checked';

/** The save or look at the file under way, if any: the next waits for it. */
let busy: Promise<unknown> | null = null;

/**
 * Runs `task` after the one under way: each save compares the file with what the one before it
 * left there, so that two saves close together (Ctrl+S twice, the autosave) never both write a
 * copy, and a look at the file never meets a save half done. With none under way it starts at once.
 */
function inTurn<T>(task: () => Promise<T>): Promise<T> {
  const run = busy ? busy.then(task) : task();
  const settled: Promise<unknown> = run
    .catch(() => undefined)
    .then(() => {
      if (busy === settled) busy = null;
    });
  busy = settled;
  return run;
}

export const useNoteStore = create<NoteState>()((set, get) => ({
  currentNote: null,
  currentContent: '',
  currentBody: '',
  isDirty: false,
  isLocked: false,
  openGeneration: 0,
  changeCount: 0,
  contentChangeCount: 0,
  contentSource: null,
  noteFile: null,
  pendingView: null,

  async openNote(notePath, workspacePath) {
    let raw: string;
    try {
      ({ raw } = await invokeCommand<{ raw: string }>('read_note', { workspacePath, filePath: notePath }));
    } catch (error) {
      console.error('Failed to open note:', error);
      return String(error);
    }
    set((state) => noteShown(state, notePath, raw));
    return undefined;
  },

  checkOpenNote(workspacePath) {
    return inTurn(() => checkFile(get, set, workspacePath));
  },

  saveNote(workspacePath) {
    return inTurn(() => saveOpenNote(get, set, workspacePath));
  },

  async createNewNote(workspacePath, notePath, title) {
    const created = isoNow();
    const id = newUuid();
    const filePath = notePath.endsWith('.md') ? notePath : `${notePath}.md`;
    const frontmatter: Frontmatter = { id, title, tags: [], verified: false, favorite: false, created, updated: created };
    try {
      await invokeCommand('create_note', { workspacePath, filePath, initialContent: serializeFrontmatter(frontmatter) });
      await invokeCommand('add_note_to_db', {
        meta: { id, title, file_path: filePath, tags: [], verified: false, favorite: false, created, updated: created },
      });
    } catch (error) {
      console.error('Failed to create note:', error);
      return String(error);
    }
    set((state) => ({
      currentNote: { ...frontmatter, file_path: filePath },
      currentContent: '<p></p>',
      currentBody: '',
      isDirty: false,
      isLocked: false,
      openGeneration: state.openGeneration + 1,
      contentChangeCount: state.changeCount,
      noteFile: OpenedNoteFile.created(serializeFrontmatter(frontmatter), title, '<p></p>'),
    }));
    return undefined;
  },

  updateContent(html) {
    const { currentContent, isLocked, changeCount } = get();
    if (isLocked || html === currentContent) return;
    set({ currentContent: html, isDirty: true, changeCount: changeCount + 1, contentChangeCount: changeCount + 1 });
  },

  markChanged() {
    const { isLocked, changeCount } = get();
    if (isLocked) return;
    set({ isDirty: true, changeCount: changeCount + 1 });
  },

  takeContent() {
    const { currentContent, changeCount, contentChangeCount, contentSource, openGeneration } = get();
    if (changeCount === contentChangeCount || contentSource?.openGeneration !== openGeneration) return currentContent;
    const html = contentSource.read();
    set({ currentContent: html, contentChangeCount: changeCount });
    return html;
  },

  attachContentSource(source) {
    set({ contentSource: source });
  },

  detachContentSource(source) {
    if (get().contentSource !== source) return;
    get().takeContent();
    const { noteFile, openGeneration } = get();
    if (noteFile && source.openGeneration === openGeneration) noteFile.keepDoc(source.doc?.());
    set({ contentSource: null });
  },

  renameCurrentNote(oldPath, newPath, newName) {
    const note = get().currentNote;
    if (!note) return;
    if (note.file_path === oldPath) {
      set({ currentNote: { ...note, file_path: newPath, title: newName.trim() || titleFromPath(newPath) } });
    } else if (note.file_path.startsWith(`${oldPath}/`)) {
      set({ currentNote: { ...note, file_path: `${newPath}/${note.file_path.slice(oldPath.length + 1)}` } });
    }
  },

  clearCurrentNote() {
    set((state) => ({
      currentNote: null,
      currentContent: '',
      currentBody: '',
      isDirty: false,
      isLocked: false,
      contentChangeCount: state.changeCount,
      noteFile: null,
      pendingView: null,
    }));
  },
}));

async function checkFile(get: () => NoteState, set: StoreApi<NoteState>['setState'], workspacePath: string): Promise<'same' | 'changed' | 'gone' | 'unsaved' | 'unknown'> {
  const { currentNote, noteFile } = get();
  if (!currentNote || !noteFile) return 'unknown';
  if (get().isDirty) return 'unsaved';
  const onDisk = await readOnDisk(workspacePath, currentNote.file_path);
  const now = get();
  if (now.noteFile !== noteFile || now.currentNote?.file_path !== currentNote.file_path || 'failed' in onDisk) return 'unknown';
  if (now.isDirty) return 'unsaved';
  if ('missing' in onDisk) {
    now.clearCurrentNote();
    return 'gone';
  }
  if (onDisk.text === noteFile.text) return 'same';
  set((state) => noteShown(state, currentNote.file_path, onDisk.text, state.contentSource?.view?.()));
  return 'changed';
}

async function saveOpenNote(get: () => NoteState, set: StoreApi<NoteState>['setState'], workspacePath: string): Promise<SaveOutcome> {
  const { currentNote: note, isLocked, noteFile } = get();
  if (!note || isLocked) return { kind: 'none' };
  // The digest of the file as the page left it, made while the page works out what to write.
  const expected = noteFile?.digest() ?? null;
  const serialising = performance.now();
  const { body, commit } = bodyToWrite(get(), workspacePath);
  const taken = get().changeCount;
  const updated = isoNow();
  const { file_path: filePath, ...frontmatter } = note;
  const parts = noteFile?.parts;
  const written = { ...frontmatter, updated };
  const content = parts ? composeNoteFile(parts, updateBlockLines(parts.blockLines, written), body) : withNewBlock(written, body);
  // What a save costs before the write, for the page benchmark; only the last one is kept.
  performance.clearMeasures(SERIALISED_MEASURE);
  performance.measure(SERIALISED_MEASURE, { start: serialising });

  const copyId = newUuid();
  let saved: Saved;
  try {
    const waiting = performance.now();
    const expectedHash = await expected;
    performance.clearMeasures(CHECKED_MEASURE);
    performance.measure(CHECKED_MEASURE, { start: waiting });
    // Whether the user has an unsaved edit is asked when it decides, not at the start of the save.
    const dirty = () => get().noteFile === noteFile && get().isDirty;
    if (noteFile && expectedHash !== null) {
      saved = await saveOverFile(workspacePath, filePath, content, { base: noteFile, expectedHash, dirty, written, renamed: note.title !== noteFile.title, copyId });
    } else {
      // A note the page holds no reading of its file for (only set up so by hand): written as it stands.
      await invokeCommand('save_note', { workspacePath, filePath, content });
      saved = { outcome: 'saved', target: filePath, text: content };
    }
  } catch (error) {
    console.error('Failed to save note:', error);
    return { kind: 'failed', error: String(error) };
  }
  const { outcome, target, text } = saved;
  if (outcome === 'kept') return { kind: 'kept' };
  if (outcome === 'closed') {
    if (get().noteFile === noteFile) get().clearCurrentNote();
    return { kind: 'closed' };
  }
  const told: SaveOutcome =
    outcome === 'conflict'
      ? { kind: 'conflict', note: filePath, copy: target }
      : outcome === 'unreadable'
        ? { kind: 'unreadable', note: filePath, copy: target, error: saved.error ?? '' }
        : outcome === 'again'
          ? { kind: 'again', note: filePath }
          : { kind: outcome };
  const now = get();
  // Another note opened meanwhile, or this one moved: the answer is about a note no longer shown.
  if (!now.currentNote || now.currentNote.file_path !== filePath || now.noteFile !== noteFile) return told;
  const unchangedSince = now.changeCount === taken;
  if (outcome === 'merged' && unchangedSince) {
    // Shown as written, where the user is.
    set((state) => noteShown(state, filePath, text, state.contentSource?.view?.()));
    return told;
  }
  commit?.();
  // An edit made during a save that joined both versions stays on the user's side of that join:
  // the next save joins the other program's part again, with what the user wrote as its base.
  noteFile?.wrote(outcome === 'merged' ? content : text, now.currentNote.title);
  const beside = outcome === 'conflict' || outcome === 'unreadable';
  set({
    currentNote: { ...now.currentNote, updated, ...(beside && { id: copyId, file_path: target }) },
    isDirty: unchangedSince ? false : now.isDirty,
  });
  return told;
}

/** The store after a note's file text is read: the note shown as the file has it. */
function noteShown(state: NoteState, notePath: string, raw: string, view?: NoteView): Partial<NoteState> {
  const { file, frontmatter, body, html, locked } = OpenedNoteFile.read(notePath, raw);
  const generation = state.openGeneration + 1;
  return {
    currentNote: { ...frontmatter, file_path: notePath },
    currentContent: html,
    currentBody: body,
    isDirty: false,
    isLocked: locked,
    openGeneration: generation,
    contentChangeCount: state.changeCount,
    noteFile: file,
    pendingView: view ? { generation, view } : null,
  };
}

type OnDisk = { text: string } | { missing: true } | { failed: string };

/** The note's file as it stands: its text, or that it is gone. */
async function readOnDisk(workspacePath: string, filePath: string): Promise<OnDisk> {
  try {
    return { text: (await invokeCommand<{ raw: string }>('read_note', { workspacePath, filePath })).raw };
  } catch (error) {
    return /\(os error 2\)$/.test(String(error)) ? { missing: true } : { failed: String(error) };
  }
}

/**
 * Writes a note only while its file holds the text whose digest is `expectedHash`, or, with
 * `CREATE_ONLY`, only where no file is (its folder made again where it went too); answers false
 * where the file was not as expected, and nothing was written.
 */
async function writeChecked(workspacePath: string, filePath: string, content: string, expectedHash: string): Promise<boolean> {
  const save = () => invokeCommand('save_note', { workspacePath, filePath, content, expectedHash });
  try {
    await save();
    return true;
  } catch (answer) {
    if (String(answer) === NOTE_CHANGED_ON_DISK) return false;
    const folder = filePath.includes('/') ? filePath.slice(0, filePath.lastIndexOf('/')) : '';
    if (expectedHash !== CREATE_ONLY || !folder) throw answer;
    await invokeCommand('create_folder', { workspacePath, folderPath: folder });
  }
  try {
    await save();
    return true;
  } catch (answer) {
    if (String(answer) === NOTE_CHANGED_ON_DISK) return false;
    throw answer;
  }
}

/** Writes `text` at `path`, or at the first of "path 2", "path 3"… where no file is: a note is never written over. */
async function writeBeside(workspacePath: string, path: string, text: string): Promise<string> {
  const stem = path.replace(/\.md$/, '');
  for (let n = 1; n < 100; n++) {
    const candidate = n === 1 ? path : `${stem} ${n}.md`;
    if (await writeChecked(workspacePath, candidate, text, CREATE_ONLY)) return candidate;
  }
  const last = `${stem} ${newUuid()}.md`;
  if (await writeChecked(workspacePath, last, text, CREATE_ONLY)) return last;
  throw NOTE_CHANGED_ON_DISK;
}

interface Saved {
  /**
   * `closed`: the note was gone without an unsaved edit; `kept`: it could not be read, without an
   * unsaved edit; nothing was written for either.
   */
  outcome: 'saved' | 'merged' | 'conflict' | 'unreadable' | 'again' | 'closed' | 'kept';
  target: string;
  text: string;
  /** Why the file could not be read, where the user's version went beside it for that. */
  error?: string;
}

interface SaveOver {
  /** The file as the page last read or wrote it, and its digest. */
  base: OpenedNoteFile;
  expectedHash: string;
  /** Whether the user has an unsaved edit now. */
  dirty(): boolean;
  written: Frontmatter;
  renamed: boolean;
  /** The id of the user's version where it is written beside the file. */
  copyId: string;
}

// A file that keeps changing between its reading and the write is left to the other program
// after this many tries; the user's version goes beside it.
const SAVE_TRIES = 3;

/**
 * Writes `content` over the note only while its file still holds what the page last read or
 * wrote (the host checks the digest in the same command). What another program wrote there since
 * is never written over: changes to other blocks are joined with the user's, a change to the same
 * block keeps the file and the user's version goes beside it, as it does where the file can no
 * longer be read; a note deleted with unsaved edits is written again where no file is yet.
 */
async function saveOverFile(workspacePath: string, filePath: string, content: string, over: SaveOver): Promise<Saved> {
  const { base, dirty, written, renamed, copyId } = over;
  let text = content;
  let expectedHash = over.expectedHash;
  let outcome: Saved['outcome'] = 'saved';
  let error: string | undefined;
  for (let attempt = 0; attempt < SAVE_TRIES; attempt++) {
    if (await writeChecked(workspacePath, filePath, text, expectedHash)) return { outcome, target: filePath, text };
    const onDisk = await readOnDisk(workspacePath, filePath);
    if ('missing' in onDisk) {
      if (!dirty()) return { outcome: 'closed', target: filePath, text };
      [text, expectedHash, outcome] = [content, CREATE_ONLY, 'again'];
      continue;
    }
    if ('failed' in onDisk) {
      // There, but not readable now (another program wrote what the page cannot read, or made
      // it unreadable): it is not written over, and an edit goes beside it.
      if (!dirty()) return { outcome: 'kept', target: filePath, text };
      error = onDisk.failed;
      break;
    }
    const held = await sha256Hex(onDisk.text);
    // The same text under another digest: nothing of another program's to keep.
    const merged = onDisk.text === base.text ? content : mergeNoteFiles(base.text, content, onDisk.text, written, renamed);
    if (merged === null) break;
    [text, expectedHash, outcome] = [merged, held, onDisk.text === base.text ? 'saved' : 'merged'];
  }
  const copy = withNoteId(content, copyId, written);
  const target = await writeBeside(workspacePath, conflictPath(filePath, new Date()), copy);
  await invokeCommand('add_note_to_db', { meta: indexRecord({ ...written, id: copyId }, target) });
  return { outcome: error === undefined ? 'conflict' : 'unreadable', target, text: copy, error };
}

/** The index record of a note the page writes anew, as `createNewNote` gives one. */
function indexRecord(fm: Frontmatter, filePath: string): Record<string, unknown> {
  const { id, title, platform, category, tags, risk_level, verified, favorite, created, updated } = fm;
  return { id, title, file_path: filePath, platform, category, tags, risk_level, verified, favorite, created, updated };
}

/**
 * The body a save writes: block by block where the note's source is tied to the editor's
 * document; the body as read while nothing changed; else the converter's Markdown of the whole.
 */
function bodyToWrite(state: NoteState, workspacePath: string): Partial<SourceSave> & { body: string } {
  const { noteFile, contentSource, openGeneration } = state;
  const source = noteFile?.source ?? null;
  const doc = contentSource?.openGeneration === openGeneration ? contentSource.doc?.() : noteFile?.lastDoc;
  if (source && doc) {
    const save = source.write(doc);
    if (save) return save;
  }
  const content = state.takeContent();
  if (source && !doc && content === noteFile?.openedHtml) return { body: source.body };
  return { body: `${editorHtmlToMarkdown(assetUrlsToImageRefs(content, workspacePath))}\n` };
}
