// DOM positions of many document positions in ascending order, as `view.domAtPos` gives them.
// That one walks the note's blocks from the first for every call, which near the end of a long
// note costs a quarter of a millisecond each: a key typed with the find bar open asks for every
// match painted. Here the blocks are walked once for all of them, and each position is found
// inside its own block by the block's view, which is what `domAtPos` ends up asking.
import type { Node as PmNode } from '@tiptap/pm/model';
import type { EditorView } from '@tiptap/pm/view';

export interface DomPosition {
  node: Node;
  offset: number;
}

/** The part of a block's view (the editor's own, on its element) that finds a position in it. */
interface BlockView {
  node: PmNode;
  border: number;
  domFromPos(pos: number, side: number): DomPosition;
}

const blockViewOf = (element: Node | undefined): BlockView | null => {
  const desc = (element as { pmViewDesc?: Partial<BlockView> } | undefined)?.pmViewDesc;
  return desc && typeof desc.domFromPos === 'function' && desc.border === 1 ? (desc as BlockView) : null;
};

export class DomPositions {
  private index = 0;
  private start = 0;
  /** Each block of the note is one element of the surface, nothing else among them. */
  private readonly direct: boolean;

  constructor(private readonly view: EditorView) {
    this.direct = view.dom.childNodes.length === view.state.doc.childCount;
  }

  at(pos: number, side: number): DomPosition {
    const { doc } = this.view.state;
    if (this.direct && doc.childCount > 0) {
      if (pos < this.start) [this.index, this.start] = [0, 0];
      while (this.index < doc.childCount - 1 && this.start + doc.child(this.index).nodeSize <= pos) {
        this.start += doc.child(this.index).nodeSize;
        this.index += 1;
      }
      const block = doc.child(this.index);
      const inside = pos > this.start && pos < this.start + block.nodeSize;
      const blockView = inside ? blockViewOf(this.view.dom.childNodes[this.index]) : null;
      if (blockView && blockView.node === block) return blockView.domFromPos(pos - this.start - 1, side);
    }
    return this.view.domAtPos(pos, side);
  }
}
