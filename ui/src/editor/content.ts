// How note content comes into the editor: image references shown through asset URLs, and the
// HTML parsed with its whitespace kept (a code block's spaces and line breaks stay as written).
import type { Editor } from '@tiptap/core';
import type { Fragment, Schema } from '@tiptap/pm/model';
import { Selection } from '@tiptap/pm/state';
import { plainParagraphs } from '../note/markdownToHtml';
import type { NoteSource, SourceIO } from '../note/noteSource';
import { asNoteLoad, NOTE_LOAD } from './extensions/noteLoad';
import { imageRefsToAssetUrls } from './imageRefs';
import { parseNoteHtml } from './noteHtml';
import { parseNoteHtmlGroups, type NoteHtmlGroups } from './noteHtmlGroups';
import { padTables } from './tablePadding';

export const PARSE_OPTIONS = { preserveWhitespace: 'full' } as const;

export function contentForEditor(storedHtml: string, workspacePath: string | null): string {
  return imageRefsToAssetUrls(storedHtml || '<p></p>', workspacePath);
}

/**
 * Replaces the document without raising a change and without an undo step, so that a load
 * neither marks the note dirty nor can be undone into an empty page. No plugin adds to it (see
 * noteLoad): the paragraph the document always ends with comes with the load. The caret goes to
 * the start of the first text, with no mark to carry on: what is typed first is plain text at
 * the top, never inside the code span that ends most notes.
 */
export function loadContent(editor: Editor, html: string, parsed?: Fragment): void {
  asNoteLoad(editor.storage.noteLoad, () =>
    editor
      .chain()
      .setContent(parsed ?? parseNoteHtml(editor.schema, html, PARSE_OPTIONS), { emitUpdate: false, parseOptions: PARSE_OPTIONS })
      .command(({ tr }) => {
        const { paragraph } = tr.doc.type.schema.nodes;
        if (tr.doc.lastChild?.type !== paragraph) tr.insert(tr.doc.content.size, paragraph.create());
        // Part of the load: a note opens with whole rows (Tab reaches every cell) and is not dirty for it.
        if (/<table/i.test(html)) padTables(tr);
        const start = Selection.findFrom(tr.doc.resolve(0), 1, true);
        if (start) tr.setSelection(start);
        tr.setStoredMarks([]);
        return true;
      })
      // The view shows the start it selects. Otherwise the editor keeps an element it reuses where
      // it was on screen, and the empty editor's one paragraph can become the note's last block.
      .scrollIntoView()
      .setMeta('addToHistory', false)
      .setMeta(NOTE_LOAD, true)
      .run(),
  );
}

export interface NoteToLoad {
  /** The note's editor HTML (image references, not asset URLs). */
  html: string;
  /** The body as read, shown as plain text when the editor rejects the HTML. */
  body: string;
  /** The body's blocks, tied to the document once it is loaded. */
  source: NoteSource | null;
}

/** What the editor needs of a body read into its blocks: see `readBody`. */
export interface ReadableBody {
  /** The HTML of the body with a boundary between its top-level blocks. */
  editorHtml: string | null;
  boundary: string;
  boundaries: number;
}

/**
 * The nodes a body opens to, block by block where it allows: the one reading of a note's text,
 * for its opening and for every check a save makes of what it writes.
 */
export function readNoteGroups(schema: Schema, body: ReadableBody, workspacePath: string | null): NoteHtmlGroups | null {
  if (!body.editorHtml) return null;
  return parseNoteHtmlGroups(schema, contentForEditor(body.editorHtml, workspacePath), PARSE_OPTIONS, body.boundary, body.boundaries);
}

/**
 * Loads a note, read block by block where its body allows, and ties its source to the document.
 * HTML the editor's schema still rejects shows the note's body as plain text instead of no
 * editor; answers false then: such a note is only shown, never edited, so that no save can write
 * its text back as plain paragraphs.
 */
export function loadNoteContent(editor: Editor, note: NoteToLoad, workspacePath: string | null, io: SourceIO): boolean {
  const { source } = note;
  let groups: NoteHtmlGroups | null = null;
  try {
    groups = source && readNoteGroups(editor.schema, source, workspacePath);
    loadContent(editor, contentForEditor(note.html, workspacePath), groups?.content);
  } catch (error) {
    console.error('Note content rejected by the editor:', error);
    loadContent(editor, plainParagraphs(note.body));
    return false;
  }
  source?.bind(editor.state.doc, groups, io);
  return true;
}
