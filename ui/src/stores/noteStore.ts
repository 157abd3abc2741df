// The one note open in the editor: its front matter with its path, its body as editor HTML,
// and whether it has unsaved changes.
import { create } from 'zustand';
import { assetUrlsToImageRefs } from '../editor/imageRefs';
import { invokeCommand } from '../host';
import {
  isLockedBlock,
  isPlaceholderTitle,
  parseFrontmatter,
  serializeFrontmatter,
  splitNoteFile,
  titleFromPath,
  defaultFrontmatter,
  type Frontmatter,
} from '../note/frontmatter';
import { editorHtmlToMarkdown } from '../note/htmlToMarkdown';
import { markdownToEditorHtml } from '../note/markdownToHtml';
import { isoNow, newUuid } from '../note/time';

export interface OpenNote extends Frontmatter {
  file_path: string;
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

  /** Answers the command's error when the note could not be read (after its console line). */
  openNote(notePath: string, workspacePath: string): Promise<string | undefined>;
  saveNote(workspacePath: string): Promise<void>;
  /** Answers the error of the command that failed when the note was not made the open note. */
  createNewNote(workspacePath: string, notePath: string, title: string): Promise<string | undefined>;
  updateContent(html: string): void;
  renameCurrentNote(oldPath: string, newPath: string, newName: string): void;
  clearCurrentNote(): void;
}

export const useNoteStore = create<NoteState>()((set, get) => ({
  currentNote: null,
  currentContent: '',
  currentBody: '',
  isDirty: false,
  isLocked: false,
  openGeneration: 0,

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
    const html = markdownToEditorHtml(body);
    const title = isPlaceholderTitle(frontmatter.title) ? titleFromPath(notePath) : frontmatter.title;
    set((state) => ({
      currentNote: { ...frontmatter, title, file_path: notePath },
      currentContent: html,
      currentBody: body,
      isDirty: false,
      isLocked: isLockedBlock(block),
      openGeneration: state.openGeneration + 1,
    }));
    return undefined;
  },

  async saveNote(workspacePath) {
    const { currentNote: note, currentContent: content, isLocked } = get();
    if (!note || isLocked) return;
    const updated = isoNow();
    const { file_path: filePath, ...frontmatter } = note;
    const block = serializeFrontmatter({ ...frontmatter, updated });
    const body = editorHtmlToMarkdown(assetUrlsToImageRefs(content, workspacePath));
    try {
      await invokeCommand('save_note', { workspacePath, filePath, content: `${block}${body}\n` });
    } catch (error) {
      console.error('Failed to save note:', error);
      return;
    }
    const now = get();
    // Another note opened meanwhile, or this one moved: the answer is about a note no longer shown.
    if (!now.currentNote || now.currentNote.file_path !== filePath) return;
    set({
      currentNote: { ...now.currentNote, updated },
      isDirty: now.currentContent === content ? false : now.isDirty,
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
    }));
    return undefined;
  },

  updateContent(html) {
    const { currentContent, isLocked } = get();
    if (isLocked || html === currentContent) return;
    set({ currentContent: html, isDirty: true });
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
    set({ currentNote: null, currentContent: '', currentBody: '', isDirty: false, isLocked: false });
  },
}));
