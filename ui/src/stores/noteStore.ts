// The one note open in the editor: its front matter with its path, its body as editor HTML,
// and whether it has unsaved changes.
import type { Node as DocNode } from '@tiptap/pm/model';
import { create, type StoreApi } from 'zustand';
import { assetUrlsToImageRefs } from '../editor/imageRefs';
import { invokeCommand } from '../host';
import {
  composeNoteFile,
  isLockedBlock,
  isPlaceholderTitle,
  noteFileParts,
  parseFrontmatter,
  serializeFrontmatter,
  splitNoteFile,
  titleFromPath,
  updateBlockLines,
  defaultFrontmatter,
  type Frontmatter,
  type NoteFileParts,
} from '../note/frontmatter';
import { editorHtmlToMarkdown } from '../note/htmlToMarkdown';
import { markdownToEditorHtml } from '../note/markdownToHtml';
import { NoteSource, type SourceSave } from '../note/noteSource';
import { conflictPath, mergeNoteFiles, NOTE_CHANGED_ON_DISK, withNoteId } from './outsideChanges';
import { sha256Hex } from './secmodeCode';
import { outsideChangeText, type OutsideChangeText } from './outsideChangeTexts';
// The workspace store imports this one too: only read inside actions, so either may load first.
import { useWorkspaceStore } from './workspaceStore';
import { isoNow, newUuid } from '../note/time';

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

/** The open note's file as last read or written: what a save writes in place. */
export interface NoteFile {
  /** Its front matter with the delimiter lines as read; null when the file has none. */
  parts: NoteFileParts | null;
  /** Its body tied to the editor's document; null for a note the program just created. */
  source: NoteSource | null;
  /** The editor HTML the note opened with. */
  openedHtml: string;
  /** The editor's last document, kept when the editor goes before a save. */
  lastDoc?: DocNode;
  /** The whole file as the page last read or wrote it: what a save compares the file with. */
  text: string;
  /** The title as read or last written: one that differs was given by a rename. */
  title: string;
  /** The SHA-256 of `text` once asked for, which a save hands the host to check the file against. */
  digest?: { of: string; hex: Promise<string> };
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
  noteFile: NoteFile | null;
  /** The view the editor of this generation takes on, when the note is shown again after a change made outside. */
  pendingView: { generation: number; view: NoteView } | null;

  /** Answers the command's error when the note could not be read (after its console line). */
  openNote(notePath: string, workspacePath: string): Promise<string | undefined>;
  saveNote(workspacePath: string): Promise<void>;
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
   * Looks at the open note's file after another program may have changed it: shows it as it now
   * is when the page holds no unsaved edit (closes it when the file is gone); leaves an unsaved
   * edit to the save, which joins the two. Answers what it found.
   */
  checkOpenNote(workspacePath: string): Promise<'same' | 'changed' | 'gone' | 'unsaved' | 'unknown'>;
}

export const SERIALISED_MEASURE = 'vardik: note serialised';
/** How long a save waited for the digest of the file as the page left it before it could write. */
export const CHECKED_MEASURE = 'vardik: note checked';

/** The save under way, if any: the next waits for it. */
let saving: Promise<void> | null = null;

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

  async checkOpenNote(workspacePath) {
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
  },

  saveNote(workspacePath) {
    // One save at a time: each compares the file with what the one before it left there, so
    // that two saves close together (Ctrl+S twice, the autosave) never both write a copy.
    // With none under way it starts at once, on the note as it is at the call.
    const run = saving ? saving.then(() => saveOpenNote(get, set, workspacePath)) : saveOpenNote(get, set, workspacePath);
    const settled: Promise<void> = run
      .catch(() => undefined)
      .then(() => {
        if (saving === settled) saving = null;
      });
    saving = settled;
    return run;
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
      noteFile: {
        parts: noteFileParts(serializeFrontmatter(frontmatter)),
        source: null,
        openedHtml: '<p></p>',
        text: serializeFrontmatter(frontmatter),
        title,
      },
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
    if (noteFile && source.openGeneration === openGeneration) noteFile.lastDoc = source.doc?.();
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

async function saveOpenNote(get: () => NoteState, set: StoreApi<NoteState>['setState'], workspacePath: string): Promise<void> {
  const { currentNote: note, isLocked, noteFile, isDirty: dirty } = get();
  if (!note || isLocked) return;
  // The digest of the file as the page left it, made while the page works out what to write.
  const expected = noteFile ? digestOf(noteFile) : null;
  const serialising = performance.now();
  const { body, commit } = bodyToWrite(get(), workspacePath);
  const taken = get().changeCount;
  const updated = isoNow();
  const { file_path: filePath, ...frontmatter } = note;
  const parts = noteFile?.parts;
  const written = { ...frontmatter, updated };
  const content = parts ? composeNoteFile(parts, updateBlockLines(parts.blockLines, written), body) : `${serializeFrontmatter(written)}${body}`;
  // What a save costs before the write, for the page benchmark; only the last one is kept.
  performance.clearMeasures(SERIALISED_MEASURE);
  performance.measure(SERIALISED_MEASURE, { start: serialising });

  const copyId = newUuid();
  let saved: Saved = { outcome: 'saved', target: filePath, text: content };
  try {
    const waiting = performance.now();
    const expectedHash = await expected;
    performance.clearMeasures(CHECKED_MEASURE);
    performance.measure(CHECKED_MEASURE, { start: waiting });
    if (noteFile && expectedHash !== null) {
      saved = await saveOverFile(workspacePath, filePath, content, { base: noteFile, expectedHash, dirty, written, renamed: note.title !== noteFile.title, copyId });
    } else {
      await writeNote(workspacePath, filePath, content, false);
    }
  } catch (error) {
    console.error('Failed to save note:', error);
    return;
  }
  const { outcome, target, text } = saved;
  if (outcome === 'kept') return;
  if (outcome === 'closed') {
    if (get().noteFile === noteFile) get().clearCurrentNote();
    return;
  }
  const now = get();
  // Another note opened meanwhile, or this one moved: the answer is about a note no longer shown.
  if (!now.currentNote || now.currentNote.file_path !== filePath || now.noteFile !== noteFile) return;
  const unchangedSince = now.changeCount === taken;
  if (outcome === 'merged' && unchangedSince) {
    // Shown as written, where the user is.
    set((state) => noteShown(state, filePath, text, state.contentSource?.view?.()));
    return;
  }
  commit?.();
  // An edit made during a save that joined both versions stays on the user's side of that join:
  // the next save joins the other program's part again, with what the user wrote as its base.
  const base = outcome === 'merged' ? content : text;
  if (noteFile) {
    Object.assign(noteFile, { parts: noteFileParts(base), text: base, title: now.currentNote.title });
    // Ready for the next save.
    void digestOf(noteFile);
  }
  const beside = outcome === 'conflict' || outcome === 'unreadable';
  set({
    currentNote: { ...now.currentNote, updated, ...(beside && { id: copyId, file_path: target }) },
    isDirty: unchangedSince ? false : now.isDirty,
  });
  if (beside || outcome === 'again') {
    void refreshTree();
    const names = { note: titleFromPath(filePath), copy: titleFromPath(target) };
    if (outcome === 'unreadable') tell('unreadable', { ...names, error: saved.error ?? '' });
    else tell(outcome === 'conflict' ? 'conflict' : 'writtenAgain', names);
  }
}

/** The store after a note's file text is read: the note shown as the file has it. */
function noteShown(state: NoteState, notePath: string, raw: string, view?: NoteView): Partial<NoteState> {
  const { block, body } = splitNoteFile(raw);
  const frontmatter = block === null ? defaultFrontmatter() : parseFrontmatter(block);
  const source = NoteSource.read(body);
  const html = source.html ?? markdownToEditorHtml(body);
  const title = isPlaceholderTitle(frontmatter.title) ? titleFromPath(notePath) : frontmatter.title;
  const generation = state.openGeneration + 1;
  return {
    currentNote: { ...frontmatter, title, file_path: notePath },
    currentContent: html,
    currentBody: body,
    isDirty: false,
    isLocked: isLockedBlock(block),
    openGeneration: generation,
    contentChangeCount: state.changeCount,
    noteFile: { parts: noteFileParts(raw), source, openedHtml: html, text: raw, title },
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

/** `path`, or the first of "path 2", "path 3"… that names no file yet: a note is never written over. */
async function freePath(workspacePath: string, path: string): Promise<string> {
  const stem = path.replace(/\.md$/, '');
  for (let n = 1; n < 100; n++) {
    const candidate = n === 1 ? path : `${stem} ${n}.md`;
    if ('missing' in (await readOnDisk(workspacePath, candidate))) return candidate;
  }
  return `${stem} ${newUuid()}.md`;
}

/** Writes a note; one written again after it was deleted outside gets its folder back first. */
async function writeNote(workspacePath: string, filePath: string, content: string, again: boolean): Promise<void> {
  try {
    await invokeCommand('save_note', { workspacePath, filePath, content });
  } catch (error) {
    const folder = filePath.includes('/') ? filePath.slice(0, filePath.lastIndexOf('/')) : '';
    if (!again || !folder) throw error;
    await invokeCommand('create_folder', { workspacePath, folderPath: folder });
    await invokeCommand('save_note', { workspacePath, filePath, content });
  }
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
  base: NoteFile;
  expectedHash: string;
  dirty: boolean;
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
 * longer be read; a note deleted with unsaved edits is written again.
 */
async function saveOverFile(workspacePath: string, filePath: string, content: string, over: SaveOver): Promise<Saved> {
  const { base, dirty, written, renamed, copyId } = over;
  let text = content;
  let expectedHash: string | null = over.expectedHash;
  let outcome: Saved['outcome'] = 'saved';
  let error: string | undefined;
  for (let attempt = 0; attempt < SAVE_TRIES; attempt++) {
    try {
      await invokeCommand('save_note', { workspacePath, filePath, content: text, expectedHash });
      return { outcome, target: filePath, text };
    } catch (answer) {
      if (String(answer) !== NOTE_CHANGED_ON_DISK) throw answer;
    }
    const onDisk = await readOnDisk(workspacePath, filePath);
    if ('missing' in onDisk) {
      if (!dirty) return { outcome: 'closed', target: filePath, text };
      await writeNote(workspacePath, filePath, content, true);
      return { outcome: 'again', target: filePath, text: content };
    }
    if ('failed' in onDisk) {
      // There, but not readable now (another program wrote what the page cannot read, or made
      // it unreadable): it is not written over, and an edit goes beside it.
      if (!dirty) return { outcome: 'kept', target: filePath, text };
      error = onDisk.failed;
      break;
    }
    if (onDisk.text === base.text) {
      // The same text under another digest: nothing of another program's to keep.
      [text, expectedHash, outcome] = [content, null, 'saved'];
      continue;
    }
    const merged = mergeNoteFiles(base.text, content, onDisk.text, written, renamed);
    if (merged === null) break;
    [text, expectedHash, outcome] = [merged, await sha256Hex(onDisk.text), 'merged'];
  }
  const target = await freePath(workspacePath, conflictPath(filePath, new Date()));
  const copy = withNoteId(content, copyId, written);
  await invokeCommand('create_note', { workspacePath, filePath: target, initialContent: copy });
  await invokeCommand('add_note_to_db', { meta: indexRecord({ ...written, id: copyId }, target) });
  return { outcome: error === undefined ? 'conflict' : 'unreadable', target, text: copy, error };
}

/** The digest of the file as the page last read or wrote it, made once for each text. */
function digestOf(file: NoteFile): Promise<string> {
  if (file.digest?.of !== file.text) {
    const hex = sha256Hex(file.text);
    file.digest = { of: file.text, hex };
    // One that could not be made is made again by the next save.
    hex.catch(() => {
      if (file.digest?.hex === hex) file.digest = undefined;
    });
  }
  return file.digest.hex;
}

/** The index record of a note the page writes anew, as `createNewNote` gives one. */
function indexRecord(fm: Frontmatter, filePath: string): Record<string, unknown> {
  const { id, title, platform, category, tags, risk_level, verified, favorite, created, updated } = fm;
  return { id, title, file_path: filePath, platform, category, tags, risk_level, verified, favorite, created, updated };
}

function refreshTree(): Promise<void> {
  return useWorkspaceStore.getState().loadFileTree();
}

function tell(key: OutsideChangeText, params: Record<string, string>): void {
  window.alert(outsideChangeText(useWorkspaceStore.getState().settings.language, key, params));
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
