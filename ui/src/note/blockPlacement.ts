// Which blocks of a container, as the body was last read or written, still stand in its node as
// the editor holds it now, and which nodes take the place of the others. Nothing is written here:
// the writer turns each placement into lines.
import type { Node as DocNode, NodeType } from '@tiptap/pm/model';
import { matchChildren } from './blockMatch';
import { freshLine, type OutLine } from './sourceLines';
import type { Container, SourceBlock } from './sourceOutline';

/**
 * One block of the container, or one run of nodes, where it now stands:
 * - `kept`: the block's nodes are all still there, in order; its lines stay as read;
 * - `hidden`: a block that shows nothing (a definition, a comment), or the definitions of a block
 *   taken out, which other blocks may use: its lines stay;
 * - `written`: nodes written anew, in the place of `block` where they replace one;
 * - `removed`: a block whose nodes are gone.
 */
export interface Placement {
  readonly kind: 'kept' | 'hidden' | 'written' | 'removed';
  readonly block?: SourceBlock;
  /** The nodes of the container's node it stands for now. */
  readonly nodes: readonly DocNode[];
  /** The lines of a hidden placement, where they are not the block's own; none for the paragraph a load ends the note with. */
  readonly lines?: readonly OutLine[];
}

export interface Placements {
  placements: Placement[];
  /** The first child of the base a block became. */
  startOf(block: SourceBlock): number;
}

export const isEmptyParagraph = (node: DocNode): boolean => node.type.name === 'paragraph' && node.childCount === 0;

/**
 * The container's blocks against the children of `now`: a block whose nodes are all still there,
 * in order, is kept (an empty paragraph the editor added on opening may be gone from it: the
 * block never had a line for it); the nodes between two kept blocks take the place of the blocks
 * between them, one for one where the counts agree, else by their kinds, else together in the
 * first one's place. Null when the blocks do not account for the children of `base`.
 */
export function placeBlocks(c: Container, base: DocNode, now: DocNode, added: (node: DocNode) => boolean = () => false): Placements | null {
  let total = 0;
  for (const block of c.blocks) total += block.nodes;
  if (total !== base.childCount) return null;
  const match = matchChildren(base, now);
  const nowOf = new Array<number>(base.childCount).fill(-1);
  match.forEach((b, n) => {
    if (b >= 0) nowOf[b] = n;
  });
  const starts = new Map<SourceBlock, number>();
  let at = 0;
  // For each block kept, the children of `now` it stands for.
  const kept = c.blocks.map((block): { first: number; count: number } | null => {
    const start = at;
    at += block.nodes;
    starts.set(block, start);
    // The editor's own last paragraph has no lines to keep: written anew where it no longer ends the note.
    if (block.nodes === 0 || block.synthetic) return null;
    let first = -1;
    let count = 0;
    for (let i = 0; i < block.nodes; i++) {
      const n = nowOf[start + i];
      // Only one at the block's start, gone with nothing in its place (joined to the block before).
      if (n < 0 && first < 0 && added(base.child(start + i))) continue;
      if (n < 0 || (first >= 0 && n !== first + count)) return null;
      if (first < 0) first = n;
      count += 1;
    }
    if (first < 0 || (count < block.nodes && first > 0 && match[first - 1] < 0)) return null;
    return { first, count };
  });
  const children: DocNode[] = [];
  now.forEach((child) => children.push(child));
  const placements: Placement[] = [];
  let next = 0;
  let gap: SourceBlock[] = [];
  const startOf = (block: SourceBlock) => starts.get(block) ?? 0;
  const kindOf = (block: SourceBlock) => base.child(startOf(block)).type;
  const flush = (end: number) => {
    // Between two neighbouring kept blocks there is nothing to place: most of a long note.
    if (gap.length === 0 && end === next && end < children.length) return;
    placements.push(...gapPlacements(c, gap, children.slice(next, end), end === children.length, kindOf, children[next - 1]));
    gap = [];
  };
  c.blocks.forEach((block, i) => {
    const stands = kept[i];
    if (!stands) {
      gap.push(block);
      return;
    }
    flush(stands.first);
    placements.push({ kind: 'kept', block, nodes: children.slice(stands.first, stands.first + stands.count) });
    next = stands.first + stands.count;
  });
  flush(children.length);
  return { placements, startOf };
}

// Gaps up to this many pairs of a block and a node are paired by their kinds throughout; in
// larger ones each block takes the next node of its kind.
const PAIRED_GAP = 4096;

/** For each block of a gap (given by its node's kind), the node it became, or -1 for one gone. */
function pairByKind(kinds: readonly NodeType[], nodes: readonly DocNode[]): number[] {
  const targets = new Array<number>(kinds.length).fill(-1);
  const width = nodes.length + 1;
  if (kinds.length * nodes.length > PAIRED_GAP) {
    let n = 0;
    kinds.forEach((kind, i) => {
      let at = n;
      while (at < nodes.length && nodes[at].type !== kind) at += 1;
      if (at < nodes.length) targets[i] = at;
      n = targets[i] < 0 ? n : at + 1;
    });
    return targets;
  }
  // The most pairs of one kind in order from each block and node on.
  const most = new Uint16Array((kinds.length + 1) * width);
  for (let i = kinds.length - 1; i >= 0; i--) {
    for (let j = nodes.length - 1; j >= 0; j--) {
      const at = i * width + j;
      most[at] = kinds[i] === nodes[j].type ? most[at + width + 1] + 1 : Math.max(most[at + width], most[at + 1]);
    }
  }
  for (let i = 0, j = 0; i < kinds.length && j < nodes.length; ) {
    const at = i * width + j;
    if (kinds[i] === nodes[j].type) targets[i++] = j++;
    else if (most[at + width] >= most[at + 1]) i++;
    else j++;
  }
  return targets;
}

const CLOSING_TAGS = /^\s*(?:<\/[A-Za-z][\w.:-]*\s*>\s*)+$/;
/** A block of raw HTML that only closes elements (`</Listing>`): it belongs with what stands before it. */
const onlyClosingTags = (block: SourceBlock) => block.lines.length > 0 && block.lines.every((line) => CLOSING_TAGS.test(line.text));

/** The placements of the blocks of a gap between two kept blocks, and of the nodes that stand there now. */
function gapPlacements(
  c: Container,
  gap: SourceBlock[],
  nodes: DocNode[],
  last: boolean,
  kindOf: (block: SourceBlock) => NodeType,
  before: DocNode | undefined,
): Placement[] {
  const out: Placement[] = [];
  const hidden = (block: SourceBlock): Placement => ({ kind: 'hidden', block, nodes: [] });
  // A block taken out keeps its link definitions: other blocks may use them.
  const removed = (block: SourceBlock): Placement =>
    block.defs?.length ? { kind: 'hidden', block, nodes: [], lines: definitionLines(block.defs) } : { kind: 'removed', block, nodes: [] };
  let blocks = gap;
  let tail: DocNode[] = [];
  if (last && c.kind === 'doc') {
    // Opening a note that does not end with a paragraph adds an empty one: that one alone is the
    // editor's and has no lines. Any other empty paragraph at the end is the user's and is written.
    let cut = nodes.length;
    const previous = cut > 1 ? nodes[cut - 2] : before;
    if (cut > 0 && isEmptyParagraph(nodes[cut - 1]) && previous?.type.name !== 'paragraph') cut -= 1;
    tail = nodes.slice(cut);
    nodes = nodes.slice(0, cut);
    blocks = blocks.filter((block) => !block.synthetic);
  }
  const visible = blocks.filter((block) => block.nodes > 0);
  if (visible.length === 0) {
    // Inserted after the block before the gap and the closing tags that end it; what shows
    // nothing stays where it was.
    let closed = 0;
    while (closed < blocks.length && onlyClosingTags(blocks[closed])) closed += 1;
    for (const block of blocks.slice(0, closed)) out.push(hidden(block));
    if (nodes.length) out.push({ kind: 'written', nodes });
    for (const block of blocks.slice(closed)) out.push(hidden(block));
  } else if (visible.every((block) => block.nodes === 1)) {
    // One for one where the counts agree; else the blocks and nodes are paired by their kind, the
    // most pairs in order, the nodes before a block's own standing before it. Where blocks that
    // show nothing stand between them, counts alone may pair a node with a block across them (a
    // paragraph split in the place of code joined away): there the kinds must agree too.
    const lastVisible = blocks.lastIndexOf(visible[visible.length - 1]);
    const hiddenBetween = blocks.slice(blocks.indexOf(visible[0]), lastVisible).some((block) => block.nodes === 0);
    const oneForOne = visible.length === nodes.length && (!hiddenBetween || visible.every((block, i) => kindOf(block) === nodes[i].type));
    const targets = oneForOne ? visible.map((_, i) => i) : pairByKind(visible.map(kindOf), nodes);
    let n = 0;
    let v = 0;
    blocks.forEach((block, i) => {
      if (block.nodes === 0) return void out.push(hidden(block));
      const at = targets[v++];
      if (at < 0) return void out.push(removed(block));
      if (at > n) out.push({ kind: 'written', nodes: nodes.slice(n, at) });
      out.push({ kind: 'written', block, nodes: [nodes[at]] });
      n = at + 1;
      if (i === lastVisible && n < nodes.length) {
        out.push({ kind: 'written', nodes: nodes.slice(n) });
        n = nodes.length;
      }
    });
    if (n < nodes.length) out.push({ kind: 'written', nodes: nodes.slice(n) });
  } else {
    let placed = false;
    for (const block of blocks) {
      if (block.nodes === 0) {
        out.push(hidden(block));
      } else if (!placed && nodes.length) {
        placed = true;
        // The definitions of every block this run replaces stay with it.
        const defs = visible.flatMap((other) => other.defs ?? []);
        out.push({ kind: 'written', block: defs.length ? { ...block, defs } : block, nodes });
      } else {
        out.push(removed(block));
      }
    }
  }
  if (tail.length) out.push({ kind: 'written', nodes: tail, lines: [] });
  return out;
}

/** The lines of a block's link definitions, as written after a block written anew. */
export function definitionLines(defs: readonly string[], end = ''): OutLine[] {
  return defs.flatMap((def) => def.split('\n').map((text) => freshLine(text, end)));
}
