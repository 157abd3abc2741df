// Note HTML into the editor's document, read the way the editor reads HTML: by the schema's own
// parser, after the text nodes that are only a line break (or a line break and two blanks) are
// dropped where they stand between blocks. The converter writes such a line break after every
// block. Between two inline pieces such a node is a wrapped line of the file: it is one blank,
// or `git add` and `-p` on two lines would read as one code span. A line end of Markdown there
// stays a line end (see lineEndsBetweenMarks).
import { LINE_END_MARKER } from '../note/lineEndsBetweenMarks';
import { Fragment, DOMParser as SchemaParser, type Node as DocNode, type NodeType, type ParseOptions, type Schema } from '@tiptap/pm/model';

const BREAK_BETWEEN_ELEMENTS = /^(\n\s\s|\n)$/;
const WHITE_WITH_BREAK = /^[ \t\r\n]*\n[ \t\r\n]*$/;
const WHITE = /^[ \t\r\n]*$/;
// A table's parts hold cells only: a browser shows no text between them, where the editor would
// make a cell of it (an indented table of a README would show a blank column after each cell).
const TABLE_PARTS = new Set(['TABLE', 'THEAD', 'TBODY', 'TFOOT', 'TR', 'COLGROUP']);

// Elements whose content the editor reads as text with marks. Images, breaks and check boxes are
// not: an image is a block of its own, and white space after a break starts no word.
const INLINE_ELEMENTS = new Set(
  `A ABBR B BDI BDO BIG CITE CODE DATA DEL DFN EM FONT I INS KBD MARK Q S SAMP SMALL SPAN STRIKE STRONG SUB SUP TIME TT U VAR`.split(' '),
);

function isInlinePiece(node: Node | null): boolean {
  if (!node) return false;
  if (node.nodeType === Node.TEXT_NODE) return true;
  return node.nodeType === Node.ELEMENT_NODE && INLINE_ELEMENTS.has(node.nodeName);
}

export const inertBody = (html: string) => new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;

/** The sibling before or after `node`, past the comments `skip` tells. */
export function siblingPast(node: Node, skip: (comment: Node) => boolean, after: boolean): Node | null {
  let next = after ? node.nextSibling : node.previousSibling;
  while (next && next.nodeType === Node.COMMENT_NODE && skip(next)) next = after ? next.nextSibling : next.previousSibling;
  return next;
}

// A line end of a Markdown paragraph between two marked runs: the note's own, kept.
const isMarkdownLineEnd = (text: Node) => text.previousSibling?.nodeType === Node.COMMENT_NODE && text.previousSibling.nodeValue === LINE_END_MARKER;

/** Drops the line breaks between elements, and makes one between inline pieces a blank. */
export function readBlanks(body: HTMLElement, skip: (comment: Node) => boolean = () => false): HTMLElement {
  // Found in one walk, then changed: removing them while indexing each element's live list of
  // children costs the square of a long list's length in the web view.
  const walker = body.ownerDocument.createTreeWalker(body, NodeFilter.SHOW_TEXT);
  const breaks: Node[] = [];
  const blanks: Node[] = [];
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    const value = text.nodeValue ?? '';
    if (TABLE_PARTS.has(text.parentNode?.nodeName ?? '') && WHITE.test(value)) {
      breaks.push(text);
      continue;
    }
    if (!WHITE_WITH_BREAK.test(value) || isMarkdownLineEnd(text)) continue;
    if (isInlinePiece(siblingPast(text, skip, false)) && isInlinePiece(siblingPast(text, skip, true))) blanks.push(text);
    else if (BREAK_BETWEEN_ELEMENTS.test(value)) breaks.push(text);
  }
  for (const text of breaks) text.parentNode?.removeChild(text);
  for (const text of blanks) text.nodeValue = ' ';
  return body;
}

/** The HTML as the body of an inert document, without the line breaks between its elements. */
export function noteHtmlBody(html: string): HTMLElement {
  return readBlanks(inertBody(html));
}

/**
 * The blocks of the HTML, read as content to insert (a slice, as the framework reads HTML), then
 * fitted to what the schema asks (see `fitted`), so that no note is refused by the editor.
 */
export function parseNoteHtml(schema: Schema, html: string, options: ParseOptions): Fragment {
  const body = fillItemStarts(noteHtmlBody(html));
  return fitted(SchemaParser.fromSchema(schema).parseSlice(body, options).content, schema);
}

// Blocks an item cannot start with: the parser would fill a paragraph before one where the item
// starts what it reads, but lift it out of the list elsewhere, so the same list would read two
// ways. An empty paragraph before it makes every such item read as one item.
const NOT_FIRST_IN_ITEM = new Set('H1 H2 H3 H4 H5 H6 PRE BLOCKQUOTE UL OL TABLE HR IMG'.split(' '));

export function fillItemStarts(body: HTMLElement, skip: (comment: Node) => boolean = () => false): HTMLElement {
  for (const item of body.querySelectorAll('li')) {
    let first = item.firstChild;
    while (first && ((first.nodeType === Node.TEXT_NODE && /^\s*$/.test(first.nodeValue ?? '')) || (first.nodeType === Node.COMMENT_NODE && skip(first)))) first = first.nextSibling;
    if (first && NOT_FIRST_IN_ITEM.has(first.nodeName)) item.insertBefore(body.ownerDocument.createElement('p'), first);
  }
  return body;
}

// A table, or a row of one, without cells: the table plugin would take it out after the load.
const SHOWS_NOTHING_EMPTY = new Set<unknown>(['table', 'row']);

/**
 * The content with every node holding what the schema asks of it. The parser leaves some nodes
 * short where they stand at the edge of what it read: a list item that starts with a code block,
 * an empty one (`-` alone on its line), a list without items (`<ol></ol>` in raw HTML). The editor
 * would refuse such a node, and the whole note would show as text. A table or row without cells
 * shows nothing, as a browser shows it; any other node gets what it lacks, as the parser gives it
 * where the node stands between others (a list without items, one empty item), or else gives way
 * to its content; text left at the top stands in a paragraph.
 */
export function fitted(content: Fragment, schema: Schema, parent: NodeType = schema.topNodeType): Fragment {
  let changed = false;
  const nodes: DocNode[] = [];
  let inline: DocNode[] = [];
  const flushInline = () => {
    if (!inline.length) return;
    nodes.push(schema.nodes.paragraph.create(null, inline));
    inline = [];
    changed = true;
  };
  content.forEach((node) => {
    if (node.isInline && !parent.inlineContent) {
      inline.push(node);
      return;
    }
    flushInline();
    const now = fittedNode(node, schema);
    changed ||= now.length !== 1 || now[0] !== node;
    nodes.push(...now);
  });
  flushInline();
  return changed ? Fragment.fromArray(nodes) : content;
}

function fittedNode(node: DocNode, schema: Schema): DocNode[] {
  if (node.isTextblock || node.isLeaf) return [node];
  const inner = fitted(node.content, schema, node.type);
  if (inner.childCount === 0 && SHOWS_NOTHING_EMPTY.has(node.type.spec.tableRole)) return [];
  if (node.type.validContent(inner)) return [inner === node.content ? node : node.copy(inner)];
  const filled = node.type.createAndFill(node.attrs, inner, node.marks);
  if (filled) return [filled];
  const lifted: DocNode[] = [];
  inner.forEach((child) => lifted.push(child));
  return lifted;
}
