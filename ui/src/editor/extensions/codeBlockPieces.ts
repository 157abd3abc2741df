// A long code block is shown as pieces of a hundred lines or so, each its own element around its
// own text node. The web view's cost of a key grows with the text node it goes into (a second a
// key in a pasted 1 MB log); split like this it is that of a short block. Only the view is
// split: the document keeps one code block with its text, so the save, copy, find and undo see
// what they saw before. The pieces are inline decorations whose boundaries follow the text
// through edits, so a key changes one piece and the others are left as they are.
//
// Lines pasted add pieces, and the view then gives every later element the text of a piece
// before it (lines an undo brings back go into the pieces their deletion left instead, see
// `intoSmallNeighbours`). A piece out of sight is not laid out (see the style sheet), so that
// costs the writes of the text, not a layout of the rest of the block, nor of the lines put in.
// A block newly in pieces (a note opened) is laid out whole once first, so that out of sight
// each piece keeps the size it was laid out at.
import { Extension } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { CODE_PIECE_CLASS, downAcrossPieceStart, typeOverPieces } from './codePieceKeys';

/** Lines a piece is cut at. */
export const PIECE_LINES = 100;
/** A piece grown past this many lines is cut again; one shrunk below the least is joined on. */
const MOST_LINES = 2 * PIECE_LINES;
const LEAST_LINES = PIECE_LINES / 4;

export { CODE_PIECE_CLASS };
/** On the block of a code block shown in pieces (see the style sheet). */
export const PIECED_BLOCK_CLASS = 'code-pieced';
/** On a piece that is laid out only when near sight. */
export const LAZY_PIECE_CLASS = 'code-piece-lazy';
const PIECED_BLOCK_ATTRS = { class: PIECED_BLOCK_CLASS };
const PIECED_BLOCK_SPEC = { pieced: true };

type PieceSpec = { piece?: boolean; lazy?: boolean };
// A key typed at a boundary goes to the end of the piece before it, where the caret is drawn.
const PIECE = { attrs: { class: CODE_PIECE_CLASS }, spec: { inclusiveStart: false, inclusiveEnd: true, piece: true } };
const LAZY_PIECE = { attrs: { class: `${CODE_PIECE_CLASS} ${LAZY_PIECE_CLASS}` }, spec: { ...PIECE.spec, lazy: true } };
const pieceDecoration = (from: number, to: number, lazy: boolean) => {
  const { attrs, spec } = lazy ? LAZY_PIECE : PIECE;
  return Decoration.inline(from, to, attrs, spec);
};
const isPiece = (spec: PieceSpec) => spec.piece === true;
const isEagerPiece = (spec: PieceSpec) => spec.piece === true && spec.lazy !== true;
const isOwn = (spec: { piece?: boolean; pieced?: boolean }) => spec.piece === true || spec.pieced === true;

const codeBlockPiecesKey = new PluginKey<DecorationSet>('codeBlockPieces');

/**
 * Where a piece may start: at a line feed that follows text. The piece before then ends with a
 * line's text, where the web view draws a caret placed at its end; a piece ending in a line feed
 * would have it drawn at the end of the line before. The line feed a piece starts with is an
 * empty first line, drawn with no height (see the style sheet).
 */
const canStartAt = (text: string, at: number): boolean => at > 0 && at < text.length && text[at] === '\n' && text[at - 1] !== '\n';

/** Starts of pieces in `(from, to)` of `text`, each at least `every` lines after the one before. */
function cutsBetween(text: string, from: number, to: number, every: number): number[] {
  const cuts: number[] = [];
  let lines = 0;
  for (let at = text.indexOf('\n', from + 1); at !== -1 && at < to; at = text.indexOf('\n', at + 1)) {
    lines += 1;
    if (lines >= every && canStartAt(text, at)) {
      cuts.push(at);
      lines = 0;
    }
  }
  return cuts;
}

/** Line feeds in `[from, to)` of `text`, counted up to one past `atMost`. */
function linesBetween(text: string, from: number, to: number, atMost: number): number {
  let lines = 0;
  for (let at = text.indexOf('\n', from); at !== -1 && at < to && lines <= atMost; at = text.indexOf('\n', at + 1)) lines += 1;
  return lines;
}

/**
 * The starts of the pieces of one code block's text, past the first: those kept from before
 * that still stand where a piece can start, with the pieces that touch `[changedFrom, changedTo)` cut
 * again or joined on where they grew or shrank. `vanished`: pieces the change deleted whole.
 */
function pieceStarts(text: string, kept: readonly number[], changedFrom: number, changedTo: number, vanished = 0): number[] {
  const starts = kept.filter((at, i) => canStartAt(text, at) && (i === 0 || kept[i - 1] < at));
  const edges = [0, ...starts, text.length];
  const out: number[] = [];
  for (let i = 0; i + 1 < edges.length; i += 1) {
    const [from, to] = [edges[i], edges[i + 1]];
    if (to < changedFrom || from > changedTo) {
      if (i > 0) out.push(from);
      continue;
    }
    const lines = linesBetween(text, from, to, MOST_LINES);
    // A piece shrunk too far is joined to the one before it, which is then cut again if need be.
    const joined = i > 0 && lines < LEAST_LINES;
    if (i > 0 && !joined) out.push(from);
    const pieceFrom = joined ? (out.at(-1) ?? 0) : from;
    if ((joined ? linesBetween(text, pieceFrom, to, MOST_LINES) : lines) > MOST_LINES) out.push(...cutsBetween(text, pieceFrom, to, PIECE_LINES));
  }
  if (vanished > 0) return withStandIns(text, out, changedFrom, vanished);
  return out.length > starts.length ? intoSmallNeighbours(text, out, out.length - starts.length, changedFrom, changedTo) : out;
}

/**
 * The pieces a change added, taken back where short pieces lie next to those it touched (the
 * stand-ins a deletion left, when an undo brings its lines back): that run of pieces is cut anew
 * into as many pieces as it had before, if they stay short enough, so that the pieces after
 * it keep their elements and text (see `withStandIns`).
 */
function intoSmallNeighbours(text: string, starts: readonly number[], added: number, changedFrom: number, changedTo: number): number[] {
  const edges = [0, ...starts, text.length];
  const linesOf = (i: number) => linesBetween(text, edges[i], edges[i + 1], PIECE_LINES);
  let first = 0;
  while (first + 2 < edges.length && edges[first + 1] < changedFrom) first += 1;
  let last = first;
  while (last + 2 < edges.length && edges[last + 1] <= changedTo) last += 1;
  while (first > 0 && linesOf(first - 1) < PIECE_LINES) first -= 1;
  while (last + 2 < edges.length && linesOf(last + 1) < PIECE_LINES) last += 1;
  const count = last - first + 1 - added;
  const lines = linesBetween(text, edges[first], edges[last + 1], Infinity);
  // Halfway to the most, so that the next lines typed do not cut them again at once.
  if (count < 1 || lines > (count * (PIECE_LINES + MOST_LINES)) / 2) return [...starts];
  const cuts = cutsBetween(text, edges[first], edges[last + 1], Math.ceil(lines / count));
  return [...starts.slice(0, first), ...cuts, ...starts.slice(last)];
}

/**
 * The editor's view finds the old element of a piece only a few elements on from where it is,
 * and otherwise gives the next old element the piece's text: once a deletion took more than a
 * few pieces whole, every piece after it would be written and laid out anew. The piece the
 * deletion left is cut into one more for each piece it took, so the pieces after it stay.
 */
function withStandIns(text: string, starts: readonly number[], at: number, vanished: number): number[] {
  const edges = [0, ...starts, text.length];
  let i = 0;
  while (i + 2 < edges.length && edges[i + 1] <= at) i += 1;
  const lines = linesBetween(text, edges[i], edges[i + 1], Infinity);
  const cuts = cutsBetween(text, edges[i], edges[i + 1], Math.max(1, Math.floor(lines / (vanished + 1)))).slice(0, vanished);
  return [...starts.slice(0, i), ...cuts, ...starts.slice(i)];
}

/**
 * The pieces of the block whose content starts at `contentStart`, and the mark on the block itself.
 * `isLazy(start)`: whether the piece that starts there is laid out only when near sight.
 */
function piecesOf(block: PmNode, contentStart: number, starts: readonly number[], isLazy: (start: number) => boolean): Decoration[] {
  const edges = [0, ...starts, block.content.size];
  const pieces: Decoration[] = [];
  if (starts.length === 0) return pieces;
  pieces.push(Decoration.node(contentStart - 1, contentStart - 1 + block.nodeSize, PIECED_BLOCK_ATTRS, PIECED_BLOCK_SPEC));
  for (let i = 0; i + 1 < edges.length; i += 1) {
    pieces.push(pieceDecoration(contentStart + edges[i], contentStart + edges[i + 1], isLazy(edges[i])));
  }
  return pieces;
}

/** The range of `tr`'s final document that its steps wrote, from the first to the last. */
function changedSpan(tr: Transaction): [number, number] | null {
  let span: [number, number] | null = null;
  // Step by step, so that a replacement of thousands of matches costs as many steps, not their square.
  for (const map of tr.mapping.maps) {
    let next: [number, number] | null = span && [map.map(span[0], -1), map.map(span[1], 1)];
    map.forEach((_oldFrom, _oldTo, from, to) => {
      next = next ? [Math.min(next[0], from), Math.max(next[1], to)] : [from, to];
    });
    span = next;
  }
  return span;
}

/**
 * `set` with the pieces of every code block that `[from, to]` of `doc` touches made anew.
 * `piecesBefore(start, end)`: how many pieces the block there had before the change.
 */
function piecesWithin(set: DecorationSet, doc: PmNode, from: number, to: number, piecesBefore?: (start: number, end: number) => number): DecorationSet {
  let out = set;
  doc.nodesBetween(Math.max(0, from - 1), Math.min(doc.content.size, to + 1), (node, pos) => {
    if (node.type.name !== 'codeBlock') return node.isBlock && !node.isTextblock;
    const start = pos + 1;
    const old = out.find(start, start + node.content.size, isPiece).sort((a, b) => a.from - b.from);
    const text = node.textContent;
    const kept = old.map((d) => d.from - start);
    // A piece kept stays as it was; one cut in a block already in pieces is lazy from the start.
    const eagerAt = new Set(old.filter((d) => isEagerPiece(d.spec)).map((d) => d.from - start));
    const isLazy = (at: number) => old.length > 0 && !eagerAt.has(at);
    // Mapped through the change, a piece it deleted whole is dropped.
    const gone = piecesBefore ? Math.max(0, piecesBefore(start, start + node.content.size) - old.length) : 0;
    const fresh = piecesOf(node, start, pieceStarts(text, kept, Math.max(0, from - start), Math.min(text.length, to - start), gone), isLazy);
    // Those of this block alone: the mark on a block just before or after touches its edges too.
    // In the order `fresh` is in: the mark on the block, at its start, then the pieces.
    const own = out.find(pos, pos + node.nodeSize, isOwn).filter((d) => d.from >= pos && d.to <= pos + node.nodeSize).sort((a, b) => a.from - b.from);
    const same = fresh.length === own.length && fresh.every((d, i) => d.from === own[i].from && d.to === own[i].to &&
      isPiece(d.spec) === isPiece(own[i].spec) && isEagerPiece(d.spec) === isEagerPiece(own[i].spec));
    if (!same) out = out.remove(own).add(doc, fresh);
    return false;
  });
  return out;
}

/** `set` with every piece lazy. */
function allLazy(set: DecorationSet, doc: PmNode): DecorationSet {
  const eager = set.find(undefined, undefined, isEagerPiece);
  if (eager.length === 0) return set;
  const lazy = eager.map((d) => pieceDecoration(d.from, d.to, true));
  // `remove` clears the entries of the list it is given.
  return set.remove(eager).add(doc, lazy);
}

const LAID_OUT = 'laid out';

/**
 * Makes the eager pieces lazy two frames after they are shown: the frame between lays them
 * out, and the web view keeps the size of each for when it is left out.
 */
function lazyOnceLaidOut(view: EditorView) {
  let frame = 0;
  const schedule = () => {
    if (frame !== 0 || codeBlockPiecesKey.getState(view.state)?.find(undefined, undefined, isEagerPiece).length === 0) return;
    frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        frame = 0;
        if (!view.isDestroyed) view.dispatch(view.state.tr.setMeta(codeBlockPiecesKey, LAID_OUT).setMeta('addToHistory', false));
      });
    });
  };
  schedule();
  return { update: schedule, destroy: () => cancelAnimationFrame(frame) };
}

const isPieceStart = (state: EditorState, pos: number): boolean =>
  codeBlockPiecesKey.getState(state)?.find(pos, pos, isPiece).some((piece) => piece.from === pos) ?? false;

export const CodeBlockPieces = Extension.create({
  name: 'codeBlockPieces',

  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: codeBlockPiecesKey,
        state: {
          init: (_config, { doc }) => piecesWithin(DecorationSet.empty, doc, 0, doc.content.size),
          apply: (tr, set) => {
            if (tr.getMeta(codeBlockPiecesKey) === LAID_OUT) return allLazy(set, tr.doc);
            if (!tr.docChanged) return set;
            const span = changedSpan(tr);
            const mapped = set.map(tr.mapping, tr.doc);
            if (!span) return mapped;
            const back = tr.mapping.invert();
            return piecesWithin(mapped, tr.doc, span[0], span[1], (start, end) => set.find(back.map(start, 1), back.map(end, -1), isPiece).length);
          },
        },
        view: lazyOnceLaidOut,
        props: {
          decorations: (state) => codeBlockPiecesKey.getState(state),
          handleKeyDown: (view, event) => {
            if (event.key === 'ArrowDown' && !event.ctrlKey && !event.altKey && !event.metaKey) {
              return downAcrossPieceStart(view, event.shiftKey, (pos) => isPieceStart(view.state, pos));
            }
            return typeOverPieces(view, event);
          },
        },
      }),
    ];
  },
});
