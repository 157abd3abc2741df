// Note HTML read group by group: the top-level blocks of a note's body stand between boundary
// comments, and the editor says which nodes each group between two cuts became, so that a save
// can tell which lines of the body each node came from.
import { Fragment, DOMParser as SchemaParser, type Node as DocNode, type ParseOptions, type Schema } from '@tiptap/pm/model';
import { fillItemStarts, fitted, inertBody, parseNoteHtml, readBlanks, siblingPast } from './noteHtml';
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
 * Reads note HTML whose top-level blocks stand between boundary comments (`<!--name N-->`) and
 * says which nodes each group between two cuts became. A boundary is a cut where it stands at the
 * top between an element and a block element: there the parser is between top-level nodes
 * whatever comes next. Any other is taken out before the HTML is read, and the blocks on its two
 * sides are read as one group. Where the boundaries cannot be told (one the HTML took for text),
 * each block is read alone.
 */
export function parseNoteHtmlGroups(schema: Schema, html: string, options: ParseOptions, boundary: string, boundaries: number): NoteHtmlGroups {
  // A boundary the HTML took for text stands in what swallowed the blocks after it (a style or
  // textarea element left open): each block is read alone, so that no block hides another.
  const apart = (): NoteHtmlGroups => {
    const pieces = html.split(new RegExp(`<!--${boundary} \\d+-->`));
    const nodes: DocNode[] = [];
    const counts = pieces.map((piece) => {
      const part = parseNoteHtml(schema, piece, options);
      part.forEach((node) => nodes.push(node));
      return part.childCount;
    });
    return { content: Fragment.fromArray(nodes), cuts: new Array<boolean>(boundaries).fill(true), counts };
  };
  const prefix = `${boundary} `;
  const isBoundary = (node: Node) => node.nodeType === Node.COMMENT_NODE && (node.nodeValue ?? '').startsWith(prefix);
  const body = inertBody(html);
  const found: Node[] = [];
  const walker = body.ownerDocument.createTreeWalker(body, NodeFilter.SHOW_COMMENT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) if (isBoundary(node)) found.push(node);
  // One the HTML took for text (inside a textarea, say) would show.
  if (found.length !== boundaries) return apart();
  const isText = (node: Node | null) => node?.nodeType === Node.TEXT_NODE;
  const indexOf = (comment: Node) => Number(comment.nodeValue!.slice(prefix.length));
  const seen = new Set<number>();
  for (const comment of found) {
    const at = indexOf(comment);
    if (!(at >= 0 && at < boundaries) || seen.has(at)) return apart();
    seen.add(at);
  }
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
  fillItemStarts(readBlanks(body, isBoundary), isBoundary);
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
  const read = (from: number, to: number) => fitted(parser.parseSlice(body, { ...options, from, to }).content, schema);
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
  return { content: Fragment.fromArray(nodes), cuts, counts };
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
