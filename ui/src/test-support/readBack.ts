// What the editor makes of HTML or of a note body, for tests that compare what was written with
// what it reads back as: the document as it shows, a run of white space outside code one blank
// (and none at a block's edge or beside a hard break), a blank carrying no mark.
import { getSchema, type JSONContent } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';
import { PARSE_OPTIONS } from '../editor/content';
import { editorExtensions } from '../editor/extensions';
import { parseNoteHtml } from '../editor/noteHtml';
import { markdownToEditorHtml } from '../note/markdownToHtml';

let schema: Schema | null = null;
const editorSchema = () => (schema ??= getSchema(editorExtensions({ placeholder: '' })));

const isCode = (node: JSONContent) => node.marks?.some((m) => m.type === 'code') ?? false;
const sameMarks = (a: JSONContent, b: JSONContent) => JSON.stringify(a.marks ?? []) === JSON.stringify(b.marks ?? []);

// The reader writes an address as the page would send it (non-ASCII characters and brackets encoded).
const sentAddress = (href: string) => {
  try {
    return encodeURI(href).replace(/%25/g, '%');
  } catch {
    return href;
  }
};

const withSentAddress = (node: JSONContent): JSONContent =>
  node.marks?.some((m) => m.type === 'link')
    ? { ...node, marks: node.marks.map((m) => (m.type === 'link' ? { ...m, attrs: { ...m.attrs, href: sentAddress(String(m.attrs?.href ?? '')) } } : m)) }
    : node;

function inline(content: JSONContent[]): JSONContent[] {
  const out: JSONContent[] = [];
  for (const node of content.map(withSentAddress)) {
    if (node.type !== 'text') {
      // A blank beside a hard break shows nothing.
      const last = out[out.length - 1];
      if (node.type === 'hardBreak' && last?.type === 'text' && !isCode(last)) last.text = (last.text ?? '').replace(/ $/, '');
      out.push(node);
      continue;
    }
    // Markdown has no line feed in code; outside code, a blank at a mark's edge carries no mark.
    const pieces: JSONContent[] = [];
    if (isCode(node)) pieces.push({ ...node, text: (node.text ?? '').replace(/\n/g, ' ') });
    else {
      const [, lead, core, trail] = /^(\s*)([\s\S]*?)(\s*)$/.exec(node.text ?? '') ?? [];
      if (lead) pieces.push({ type: 'text', text: ' ' });
      if (core) pieces.push({ ...node, text: core.replace(/\s+/g, ' ') });
      if (trail && core) pieces.push({ type: 'text', text: ' ' });
    }
    for (const piece of pieces) {
      const last = out[out.length - 1];
      if (last?.type === 'hardBreak' && !isCode(piece)) piece.text = (piece.text ?? '').replace(/^ /, '');
      if (last?.type === 'text' && sameMarks(last, piece)) last.text = ((last.text ?? '') + piece.text).replace(isCode(piece) ? /$^/ : /\s+/g, ' ');
      else if (piece.text) out.push(piece);
    }
  }
  // Blanks between pieces of the same marks join them; none at the edges.
  const joined: JSONContent[] = [];
  for (const node of out) {
    const last = joined[joined.length - 1];
    if (node.type === 'text' && last?.type === 'text' && sameMarks(last, node)) {
      last.text = isCode(node) ? (last.text ?? '') + node.text : `${last.text ?? ''}${node.text ?? ''}`.replace(/\s+/g, ' ');
    } else joined.push({ ...node });
  }
  const first = joined[0];
  if (first?.type === 'text' && !isCode(first)) first.text = (first.text ?? '').replace(/^ /, '');
  const last = joined[joined.length - 1];
  if (last?.type === 'text' && !isCode(last)) last.text = (last.text ?? '').replace(/ $/, '');
  return joined.filter((node) => node.type !== 'text' || node.text !== '');
}

function shown(node: JSONContent): JSONContent {
  if (!node.content) return node;
  if (node.type === 'codeBlock') return node;
  const content = node.content.some((c) => c.type === 'text' || c.type === 'hardBreak') ? inline(node.content) : node.content.map(shown);
  const out: JSONContent = { ...node };
  if (content.length > 0) out.content = content;
  else delete out.content;
  return out;
}

/** The blocks the editor reads from HTML, as they show. */
export function shownHtml(html: string): JSONContent[] {
  const fragment = parseNoteHtml(editorSchema(), html, PARSE_OPTIONS);
  const blocks = (fragment.toJSON() as JSONContent[] | null) ?? [];
  return blocks.map(shown);
}

/** The blocks the editor reads from a note body, as they show. */
export const shownBody = (markdown: string): JSONContent[] => shownHtml(markdownToEditorHtml(markdown));
