// The part of the document shown in the scroll container, as document positions, found from
// the boxes of blocks (no hit testing, which costs milliseconds a point in a long note).
// Highlights are drawn for it and for about a screen's worth of text on either side, so that
// scrolling a little needs no new ones.
import type { Node as PmNode } from '@tiptap/pm/model';
import type { EditorView } from '@tiptap/pm/view';
import { firstIndexWhere } from '../firstIndexWhere';

export interface DocRange {
  from: number;
  to: number;
}

/**
 * The box of the block at `pos`, child `index` of `parent`. A block of the note itself is its
 * element in the surface where each block is one (`nodeDOM` walks the blocks before it).
 */
const boxOf = (view: EditorView, parent: PmNode, index: number, pos: number): DOMRect | null => {
  const { doc } = view.state;
  const direct = parent === doc && view.dom.childNodes.length === doc.childCount;
  const dom = direct ? view.dom.childNodes[index] : view.nodeDOM(pos);
  return dom instanceof HTMLElement ? dom.getBoundingClientRect() : null;
};

/**
 * The position shown at the height `y` (in client coordinates). The block there is found among
 * its siblings by their boxes; a block taller than `span` that holds blocks is searched in turn,
 * and inside any other block the position is interpolated.
 */
function positionAt(view: EditorView, y: number, span: number): number {
  let parent: PmNode = view.state.doc;
  let contentStart = 0;
  for (;;) {
    if (parent.childCount === 0) return contentStart;
    const starts: number[] = [];
    parent.forEach((_child, offset) => starts.push(contentStart + offset));
    // The last block whose top is at `y` or above it (the first block when none is).
    const below = firstIndexWhere(starts.length, (i) => {
      const box = boxOf(view, parent, i, starts[i]);
      return !(box && box.top <= y);
    });
    const found = Math.max(0, below - 1);
    const child = parent.child(found);
    const pos = starts[found];
    const box = boxOf(view, parent, found, pos);
    if (!box || child.isLeaf) return pos;
    if (!child.isTextblock && child.childCount > 0 && box.height > span) {
      parent = child;
      contentStart = pos + 1;
      continue;
    }
    const fraction = box.height > 0 ? Math.min(1, Math.max(0, (y - box.top) / box.height)) : 0;
    return pos + 1 + Math.round(fraction * child.content.size);
  }
}

/** The shown range, or null where nothing is laid out (the container has no height). */
export function visibleRange(view: EditorView, container: HTMLElement): DocRange | null {
  const box = container.getBoundingClientRect();
  if (box.height <= 0) return null;
  return { from: positionAt(view, box.top, box.height), to: positionAt(view, box.bottom, box.height) };
}

/** The shown range with a screen's worth of text added on either side. */
export function withMargin(range: DocRange, size: number): DocRange {
  const margin = range.to - range.from + 200;
  return { from: Math.max(0, range.from - margin), to: Math.min(size, range.to + margin) };
}

export const covers = (outer: DocRange, inner: DocRange): boolean => outer.from <= inner.from && inner.to <= outer.to;
