// The converter and the reader a note's source writes and checks its blocks with, in the
// editor's own terms: its schema, and image addresses as the editor shows them.
import { getHTMLFromFragment } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';
import { EditorState } from '@tiptap/pm/state';
import { editorHtmlToMarkdown } from '../note/htmlToMarkdown';
import { markdownToEditorHtml } from '../note/markdownToHtml';
import type { SourceIO } from '../note/noteSource';
import { readsTheSame } from '../note/sameReading';
import type { Links } from '../note/sourceOutline';
import { contentForEditor, PARSE_OPTIONS } from './content';
import { assetUrlsToImageRefs } from './imageRefs';
import { parseNoteHtml } from './noteHtml';
import { padTables } from './tablePadding';

const escapeLabel = (label: string) => label.replace(/[[\]\\]/g, '\\$&');

/** The note's link definitions as lines the reader takes, for a piece read apart from them. */
function definitionLines(links: Links): string {
  return Object.entries(links)
    .map(([label, { href, title }]) => `[${escapeLabel(label)}]: <${href.replace(/[<>\n]/g, encodeURIComponent)}>${title ? ` "${title.replace(/["\\]/g, '\\$&')}"` : ''}`)
    .join('\n');
}

export function noteSourceIO(schema: Schema, workspacePath: string | null): SourceIO {
  return {
    toMarkdown: (nodes) => editorHtmlToMarkdown(assetUrlsToImageRefs(getHTMLFromFragment(nodes, schema), workspacePath)),
    toNodes: (markdown, links) => {
      const defs = markdown.includes('[') ? definitionLines(links) : '';
      const html = markdownToEditorHtml(defs ? `${defs}\n\n${markdown}` : markdown);
      const nodes = parseNoteHtml(schema, contentForEditor(html, workspacePath), PARSE_OPTIONS);
      if (!/<table/i.test(html)) return nodes;
      // As a note opens: with its tables' short rows padded.
      const tr = EditorState.create({ schema, doc: schema.topNodeType.create(null, nodes) }).tr;
      padTables(tr);
      return tr.doc.content;
    },
    same: readsTheSame,
  };
}
