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
import { findMovedNote } from './noteMoves';
import { indexRecord, readOnDisk, writeAsItStands, writeOverFile, type WriteKind, type Written } from './noteWrite';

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
 * What became of a save, in the words of the write (`WriteKind`), with `none` where nothing was
 * to be written (no note open, or a locked one) and `failed` where a command failed. `moved` is
 * where another program had moved the note, and the save followed it; after `conflict` and
 * `unreadable` the user's version is `copy`, which is the open note now.
 */
export type SaveOutcome =
  | { kind: 'none' | Extract<WriteKind, 'closed' | 'kept'> }
  | { kind: Extract<WriteKind, 'saved' | 'merged'>; moved?: string }
  | { kind: 'failed'; error: string }
  | { kind: Extract<WriteKind, 'again'>; note: string }
  | { kind: Extract<WriteKind, 'conflict'>; note: string; copy: string }
  | { kind: Extract<WriteKind, 'unreadable'>; note: string; copy: string; error: string };

/**
 * What a look at the open note's file found: `changed` (shown as it now is), `moved` (followed to
 * the path another program moved it to), `missing` (gone, still shown: it may come back),
 * `gone` (closed), `unsaved` (left to the save, which joins), or `unknown`.
 */
export type FileCheck = 'same' | 'changed' | 'moved' | 'missing' | 'gone' | 'unsaved' | 'unknown';

export interface CheckOptions {
  /** The paths the watcher reported the change with (null: anything), where a note moved is looked for. */
  reported?: readonly string[] | null;
  /** Closes the note of this file where its file is gone without an unsaved edit; else it stays shown for now. */
  closeGone?: OpenedNoteFile;
}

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
   * way have answered: follows it where it was moved to; shows it as it now is when the page holds
   * no unsaved edit; leaves an unsaved edit to the save, which joins the two. Answers what it found.
   */
  checkOpenNote(workspacePath: string, options?: CheckOptions): Promise<FileCheck>;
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

  checkOpenNote(workspacePath, options = {}) {
    return inTurn(() => checkFile(get, set, workspacePath, options));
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

async function checkFile(get: () => NoteState, set: StoreApi<NoteState>['setState'], workspacePath: string, options: CheckOptions): Promise<FileCheck> {
  const { currentNote, noteFile } = get();
  if (!currentNote || !noteFile) return 'unknown';
  // An unsaved edit is left to the save, unless the note may have gone elsewhere: a move is reported with the path it went to.
  const elsewhere = options.reported?.some((path) => path !== currentNote.file_path) ?? false;
  if (get().isDirty && !elsewhere) return 'unsaved';
  const onDisk = await readOnDisk(workspacePath, currentNote.file_path);
  const still = () => get().noteFile === noteFile && get().currentNote?.file_path === currentNote.file_path;
  if (!still() || 'failed' in onDisk) return 'unknown';
  if ('missing' in onDisk) {
    const to = await findMovedNote(workspacePath, currentNote.file_path, currentNote.id, options.reported ?? null);
    if (!still()) return 'unknown';
    if (to) {
      followMove(get, set, to);
      // Shown as it stands there, unless the user has words the next save joins there.
      const there = await readOnDisk(workspacePath, to);
      const now = get();
      if ('text' in there && now.noteFile === noteFile && now.currentNote?.file_path === to && !now.isDirty && there.text !== noteFile.text) {
        set((state) => noteShown(state, to, there.text, state.contentSource?.view?.()));
      }
      return 'moved';
    }
    if (get().isDirty) return 'unsaved';
    if (options.closeGone !== noteFile) return 'missing';
    get().clearCurrentNote();
    return 'gone';
  }
  if (get().isDirty) return 'unsaved';
  if (onDisk.text === noteFile.text) return 'same';
  set((state) => noteShown(state, currentNote.file_path, onDisk.text, state.contentSource?.view?.()));
  return 'changed';
}

/** The open note, moved outside to `to`, stays open there with what it holds; the index follows it, as after the program's own move. */
function followMove(get: () => NoteState, set: StoreApi<NoteState>['setState'], to: string): void {
  const note = get().currentNote!;
  set({ currentNote: { ...note, file_path: to } });
  const { file_path: _from, ...frontmatter } = note;
  void invokeCommand('update_note_in_db', { meta: indexRecord(frontmatter, to) }).catch((error) => console.error('Failed to index the moved note:', error));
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
  let saved: Written;
  try {
    const waiting = performance.now();
    const expectedHash = await expected;
    performance.clearMeasures(CHECKED_MEASURE);
    performance.measure(CHECKED_MEASURE, { start: waiting });
    // Whether the user has an unsaved edit is asked when it decides, not at the start of the save.
    const dirty = () => get().noteFile === noteFile && get().isDirty;
    saved =
      noteFile && expectedHash !== null
        ? await writeOverFile(workspacePath, filePath, content, { base: noteFile, expectedHash, dirty, written, renamed: note.title !== noteFile.title, copyId })
        : await writeAsItStands(workspacePath, filePath, content);
  } catch (error) {
    console.error('Failed to save note:', error);
    return { kind: 'failed', error: String(error) };
  }
  const { kind, path, text, moved } = saved;
  if (kind === 'kept') return { kind };
  if (kind === 'closed') {
    if (get().noteFile === noteFile) get().clearCurrentNote();
    return { kind };
  }
  const notePath = moved ?? filePath;
  const told: SaveOutcome =
    kind === 'conflict'
      ? { kind, note: notePath, copy: path }
      : kind === 'unreadable'
        ? { kind, note: notePath, copy: path, error: saved.error ?? '' }
        : kind === 'again'
          ? { kind, note: notePath }
          : { kind, ...(moved && { moved }) };
  const now = get();
  // Another note opened meanwhile, or this one moved: the answer is about a note no longer shown.
  if (!now.currentNote || now.currentNote.file_path !== filePath || now.noteFile !== noteFile) return told;
  const unchangedSince = now.changeCount === taken;
  if (kind === 'merged' && unchangedSince) {
    // Shown as written, where the user is.
    set((state) => noteShown(state, notePath, text, state.contentSource?.view?.()));
    return told;
  }
  commit?.();
  // An edit made during a save that joined both versions stays on the user's side of that join:
  // the next save joins the other program's part again, with what the user wrote as its base.
  noteFile?.wrote(kind === 'merged' ? content : text, now.currentNote.title);
  const beside = kind === 'conflict' || kind === 'unreadable';
  set({
    currentNote: { ...now.currentNote, updated, file_path: beside ? path : notePath, ...(beside && { id: copyId }) },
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
