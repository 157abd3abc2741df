// The one note open in the editor: its front matter with its path, its body as editor HTML,
// and whether it has unsaved changes.
import type { Node as DocNode } from '@tiptap/pm/model';
import { create } from 'zustand';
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
}

export const SERIALISED_MEASURE = 'vardik: note serialised';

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

  async openNote(notePath, workspacePath) {
    let raw: string;
    try {
      ({ raw } = await invokeCommand<{ raw: string }>('read_note', { workspacePath, filePath: notePath }));
    } catch (error) {
      console.error('Failed to open note:', error);
      return String(error);
    }
    const { block, body } = splitNoteFile(raw);
    const frontmatter = block === null ? defaultFrontmatter() : parseFrontmatter(block);
    const source = NoteSource.read(body);
    const html = source.html ?? markdownToEditorHtml(body);
    const title = isPlaceholderTitle(frontmatter.title) ? titleFromPath(notePath) : frontmatter.title;
    set((state) => ({
      currentNote: { ...frontmatter, title, file_path: notePath },
      currentContent: html,
      currentBody: body,
      isDirty: false,
      isLocked: isLockedBlock(block),
      openGeneration: state.openGeneration + 1,
      contentChangeCount: state.changeCount,
      noteFile: { parts: noteFileParts(raw), source, openedHtml: html },
    }));
    return undefined;
  },

  async saveNote(workspacePath) {
    const { currentNote: note, isLocked, noteFile } = get();
    if (!note || isLocked) return;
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
    try {
      await invokeCommand('save_note', { workspacePath, filePath, content });
    } catch (error) {
      console.error('Failed to save note:', error);
      return;
    }
    const now = get();
    // Another note opened meanwhile, or this one moved: the answer is about a note no longer shown.
    if (!now.currentNote || now.currentNote.file_path !== filePath) return;
    if (now.noteFile === noteFile && noteFile) {
      commit?.();
      noteFile.parts = noteFileParts(content);
    }
    set({
      currentNote: { ...now.currentNote, updated },
      isDirty: now.changeCount === taken ? false : now.isDirty,
    });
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
      noteFile: { parts: noteFileParts(serializeFrontmatter(frontmatter)), source: null, openedHtml: '<p></p>' },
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
    }));
  },
}));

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
