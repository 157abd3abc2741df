// The converter and the reader a note's source writes and checks its blocks with, in the
// editor's own terms: its schema, and image addresses as the editor shows them.
import { getHTMLFromFragment } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';
import { EditorState } from '@tiptap/pm/state';
import { editorHtmlToMarkdown } from '../note/htmlToMarkdown';
import { pieceToEditorHtml } from '../note/markdownToHtml';
import type { SourceIO } from '../note/noteSource';
import { readsTheSame } from '../note/sameReading';
import { readBody } from '../note/sourceOutline';
import { contentForEditor, PARSE_OPTIONS, readNoteGroups } from './content';
import { assetUrlsToImageRefs } from './imageRefs';
import { parseNoteHtml } from './noteHtml';
import { padTables } from './tablePadding';

export function noteSourceIO(schema: Schema, workspacePath: string | null): SourceIO {
  return {
    toMarkdown: (nodes, links, forms) => editorHtmlToMarkdown(assetUrlsToImageRefs(getHTMLFromFragment(nodes, schema), workspacePath), { links, forms }),
    toNodes: (markdown, links) => {
      // As the note would open from it, block by block.
      const reading = readBody(markdown, links);
      const html = reading?.html ?? pieceToEditorHtml(markdown, links);
      const groups = reading && readNoteGroups(schema, reading, workspacePath);
      const nodes = groups?.content ?? parseNoteHtml(schema, contentForEditor(html, workspacePath), PARSE_OPTIONS);
      if (nodes.childCount === 0) return nodes;
      // As a note opens: fitted into the document, so that text the parser leaves at the top (a
      // summary's, the text beside an image lifted out of its paragraph) stands in a paragraph,
      // and with its tables' short rows padded.
      const state = EditorState.create({ schema });
      const tr = state.tr.replaceWith(0, state.doc.content.size, nodes);
      if (/<table/i.test(html)) padTables(tr);
      return tr.doc.content;
    },
    same: readsTheSame,
  };
}
