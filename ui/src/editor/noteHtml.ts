// Note HTML into the editor's document, read the way the editor reads HTML: by the schema's own
// parser, after the text nodes that are only a line break (or a line break and two blanks) are
// dropped where they stand between blocks. The converter writes such a line break after every
// block. Between two inline pieces such a node is a wrapped line of the file: it is one blank,
// or `git add` and `-p` on two lines would read as one code span.
import { Fragment, DOMParser as SchemaParser, type Node as DocNode, type ParseOptions, type Schema } from '@tiptap/pm/model';

const BREAK_BETWEEN_ELEMENTS = /^(\n\s\s|\n)$/;
const WHITE_WITH_BREAK = /^[ \t\r\n]*\n[ \t\r\n]*$/;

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

const inertBody = (html: string) => new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;

/** The sibling before or after `node`, past the comments `skip` tells. */
function siblingPast(node: Node, skip: (comment: Node) => boolean, after: boolean): Node | null {
  let next = after ? node.nextSibling : node.previousSibling;
  while (next && next.nodeType === Node.COMMENT_NODE && skip(next)) next = after ? next.nextSibling : next.previousSibling;
  return next;
}

/** Drops the line breaks between elements, and makes one between inline pieces a blank. */
function readBlanks(body: HTMLElement, skip: (comment: Node) => boolean = () => false): HTMLElement {
  // Found in one walk, then changed: removing them while indexing each element's live list of
  // children costs the square of a long list's length in the web view.
  const walker = body.ownerDocument.createTreeWalker(body, NodeFilter.SHOW_TEXT);
  const breaks: Node[] = [];
  const blanks: Node[] = [];
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    const value = text.nodeValue ?? '';
    if (!WHITE_WITH_BREAK.test(value)) continue;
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
 * The blocks of the HTML, read as content to insert (a slice, as the framework reads HTML): what
 * the schema cannot hold (a table left without cells by markup that nests it where it cannot
 * stand) stays invalid for the check that refuses it, where reading a whole document would fit
 * it in and drop the text after it.
 */
export function parseNoteHtml(schema: Schema, html: string, options: ParseOptions): Fragment {
  return withItemsFilled(SchemaParser.fromSchema(schema).parseSlice(noteHtmlBody(html), options).content);
}

const FILLED = new Set(['listItem', 'taskItem', 'blockquote']);

/**
 * The content with each list item and quote holding what the schema asks of it: an empty
 * paragraph where it has no block, or where it starts with one an item cannot start with (a code
 * block, a list). The parser fills an item between others, but not one at the edge of what it
 * read (a list's first or last, `-` alone on its line); the editor would refuse it, and the whole
 * note would show as text.
 */
function withItemsFilled(content: Fragment): Fragment {
  let changed = false;
  const nodes: DocNode[] = [];
  content.forEach((node) => {
    let now = node;
    if (!node.isTextblock && !node.isLeaf) {
      const inner = withItemsFilled(node.content);
      if (inner !== node.content) now = node.copy(inner);
      if (FILLED.has(node.type.name) && !now.type.validContent(now.content)) now = now.type.createAndFill(now.attrs, now.content, now.marks) ?? now;
    }
    changed ||= now !== node;
    nodes.push(now);
  });
  return changed ? Fragment.fromArray(nodes) : content;
}


// Elements the parser reads as blocks: next to one of them it stands between top-level nodes, so
// the HTML on either side read apart gives the nodes reading it whole gives.
const BLOCK_ELEMENTS = new Set(
  `ADDRESS ARTICLE ASIDE BLOCKQUOTE DD DIV DL DT FIELDSET FIGCAPTION FIGURE FOOTER FORM H1 H2 H3 H4 H5 H6 HEADER HGROUP HR IMG LI MAIN NAV OL P PRE SECTION TABLE UL`.split(' '),
);
const isBlockElement = (node: Node | null) => node === null || (node.nodeType === Node.ELEMENT_NODE && BLOCK_ELEMENTS.has(node.nodeName));

export interface NoteHtmlGroups {
  content: Fragment;
  /** For each boundary, in order: whether the HTML on its two sides was read apart. */
  cuts: boolean[];
  /** The nodes each group between two cuts became. */
  counts: number[];
}

/**
 * Reads note HTML whose top-level blocks stand between boundary comments (`<!--name N-->`) into
 * the nodes `parseNoteHtml` gives for `plain`, the same HTML without them, and says which nodes
 * each group between two cuts became. A boundary is a cut where it stands at the top between an
 * element and a block element: there the parser is between top-level nodes whatever comes next.
 * Any other is taken out before the HTML is read. Null when the boundaries cannot be told (one the
 * HTML took for text), or when a boundary the HTML nested inside an element could have changed
 * how it was built: the note is then read whole.
 */
export function parseNoteHtmlGroups(
  schema: Schema,
  html: string,
  options: ParseOptions,
  boundary: string,
  boundaries: number,
  plain: string,
): NoteHtmlGroups | null {
  const prefix = `${boundary} `;
  const isBoundary = (node: Node) => node.nodeType === Node.COMMENT_NODE && (node.nodeValue ?? '').startsWith(prefix);
  const body = inertBody(html);
  const found: Node[] = [];
  const walker = body.ownerDocument.createTreeWalker(body, NodeFilter.SHOW_COMMENT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) if (isBoundary(node)) found.push(node);
  // One the HTML took for text (inside a textarea, say) would show: such a note is read whole.
  if (found.length !== boundaries) return null;
  const isText = (node: Node | null) => node?.nodeType === Node.TEXT_NODE;
  const indexOf = (comment: Node) => Number(comment.nodeValue!.slice(prefix.length));
  const seen = new Set<number>();
  for (const comment of found) {
    const at = indexOf(comment);
    if (!(at >= 0 && at < boundaries) || seen.has(at)) return null;
    seen.add(at);
  }
  const nested = found.some((comment) => comment.parentNode !== body);
  // What is no cut goes, and the text it stood in is one text again, as the HTML without it has.
  const takeOut = (comments: Node[]) => {
    const parents = new Set<Node>();
    for (const comment of comments) {
      parents.add(comment.parentNode!);
      comment.parentNode!.removeChild(comment);
    }
    for (const parent of parents) parent.normalize();
  };
  // One inside a text splits it: no cut, out before the blanks are read.
  takeOut(found.filter((comment) => isText(comment.previousSibling) && isText(comment.nextSibling)));
  readBlanks(body, isBoundary);
  const anyComment = () => true;
  const cuts: boolean[] = new Array<boolean>(boundaries).fill(false);
  const left = found.filter((comment) => comment.parentNode !== null);
  for (const comment of left) {
    cuts[indexOf(comment)] =
      comment.parentNode === body &&
      !isText(comment.previousSibling) &&
      !isText(comment.nextSibling) &&
      (isBlockElement(siblingPast(comment, anyComment, false)) || isBlockElement(siblingPast(comment, anyComment, true)));
  }
  takeOut(left.filter((comment) => !cuts[indexOf(comment)]));
  const ranges: [number, number][] = [];
  let from = 0;
  let index = 0;
  for (let child = body.firstChild; child; child = child.nextSibling, index++) {
    if (!isBoundary(child)) continue;
    ranges.push([from, index]);
    from = index + 1;
  }
  ranges.push([from, index]);
  const parser = SchemaParser.fromSchema(schema);
  const read = (from: number, to: number) => withItemsFilled(parser.parseSlice(body, { ...options, from, to }).content);
  const children: Node[] = [];
  for (let child = body.firstChild; child; child = child.nextSibling) children.push(child);
  const nodes: DocNode[] = [];
  const counts: number[] = [];
  const readApart = (run: [number, number][]) => {
    for (const [start, end] of run) {
      const part = start === end ? Fragment.empty : read(start, end);
      part.forEach((node) => nodes.push(node));
      counts.push(part.childCount);
    }
  };
  // Groups of one block element each are read together: reading thousands of them one by one
  // costs more than the rest of the opening. Each must have become one node of its own kind.
  for (let i = 0; i < ranges.length; ) {
    let j = i;
    while (j < ranges.length && oneBlock(children, ranges[j])) j += 1;
    if (j - i < 2) {
      j = Math.max(j, i + 1);
      readApart(ranges.slice(i, j));
      i = j;
      continue;
    }
    const run = ranges.slice(i, j);
    const part = read(run[0][0], run[run.length - 1][1]);
    const alike = part.childCount === run.length && run.every(([start], k) => ONE_NODE[children[start].nodeName].includes(part.child(k).type.name));
    if (alike) {
      part.forEach((node) => nodes.push(node));
      for (let k = 0; k < run.length; k++) counts.push(1);
    } else {
      readApart(run);
    }
    i = j;
  }
  const content = Fragment.fromArray(nodes);
  if (nested && !content.eq(parseNoteHtml(schema, plain, options))) return null;
  return { content, cuts, counts };
}

// Block elements the parser makes one node of, of these kinds, where they hold no image (which
// it lifts out into a block of its own).
const ONE_NODE: Record<string, string[]> = {
  P: ['paragraph'],
  H1: ['heading'],
  H2: ['heading'],
  H3: ['heading'],
  H4: ['heading'],
  H5: ['heading'],
  H6: ['heading'],
  PRE: ['codeBlock'],
  UL: ['bulletList', 'taskList'],
  OL: ['orderedList'],
  BLOCKQUOTE: ['blockquote'],
  TABLE: ['table'],
  HR: ['horizontalRule'],
};

/** Whether a group is one such element alone. */
function oneBlock(children: readonly Node[], [start, end]: [number, number]): boolean {
  if (end - start !== 1) return false;
  const node = children[start];
  return node.nodeType === Node.ELEMENT_NODE && Object.hasOwn(ONE_NODE, node.nodeName) && (node as Element).querySelector('img') === null;
}
