// Where the match markers go along the scroll area. A match is placed by the block that holds
// it, whose box is read once: inside a block taller than a row of the strip (a long code block,
// a list) the smaller blocks it holds are read in turn, and inside a tall text block the place
// is interpolated by the match's offset in it. There is at most one marker per row of the strip:
// once the matches outnumber the rows, those on the same row share the marker of the first.
import type { Node as PmNode } from '@tiptap/pm/model';
import type { EditorView } from '@tiptap/pm/view';
import type { MatchList } from './matchList';

export interface FindMarker {
  /** The first match of the marker; a click goes there. */
  index: number;
  /** One past its last match. */
  end: number;
  topPercent: number;
}

export function layoutMarkers(view: EditorView, container: HTMLElement, matches: MatchList): FindMarker[] {
  const height = Math.max(container.scrollHeight, 1);
  const rows = Math.max(1, Math.floor(container.clientHeight));
  const rowHeight = height / rows;
  const shared = matches.length > rows;
  const boxTop = container.getBoundingClientRect().top - container.scrollTop;
  const markers: FindMarker[] = [];

  const place = (index: number, offset: number) => {
    const topPercent = Math.min(100, Math.max(0, (offset / height) * 100));
    const last = markers[markers.length - 1];
    if (shared && last && Math.floor(last.topPercent * rows / 100) === Math.floor(topPercent * rows / 100)) last.end = index + 1;
    else markers.push({ index, end: index + 1, topPercent });
  };

  // The matches first..end, all inside `node` (which starts at `pos`, its element `dom`).
  const placeInBlock = (node: PmNode, pos: number, dom: Node | null, first: number, end: number) => {
    if (!(dom instanceof HTMLElement)) {
      for (let i = first; i < end; i += 1) place(i, view.coordsAtPos(matches.starts[i]).top - boxTop);
      return;
    }
    const box = dom.getBoundingClientRect();
    if (box.height > rowHeight && !node.isTextblock && node.childCount > 0) {
      placeInChildren(node, pos + 1, first, end);
      return;
    }
    const top = box.top - boxTop;
    const tall = box.height > rowHeight && node.content.size > 0;
    for (let i = first; i < end; i += 1) {
      place(i, tall ? top + ((matches.starts[i] - pos - 1) / node.content.size) * box.height : top);
    }
  };

  // `elements`: the children's elements in order, where known; otherwise each is looked up
  // (a look-up walks the blocks before it, which for every block of a long note adds up).
  const placeInChildren = (parent: PmNode, contentStart: number, first: number, end: number, elements: NodeListOf<ChildNode> | null = null) => {
    let pos = contentStart;
    let i = first;
    for (let c = 0; c < parent.childCount && i < end; c += 1) {
      const child = parent.child(c);
      const childEnd = pos + child.nodeSize;
      let j = i;
      while (j < end && matches.starts[j] < childEnd) j += 1;
      if (j > i) placeInBlock(child, pos, elements ? elements[c] : view.nodeDOM(pos), i, j);
      i = j;
      pos = childEnd;
    }
  };

  // Each block of the note is one element of the surface, unless something else (a widget, such
  // as the gap cursor) stands among them.
  const { doc } = view.state;
  const elements = view.dom.childNodes.length === doc.childCount ? view.dom.childNodes : null;
  placeInChildren(doc, 0, 0, matches.length, elements);
  return markers;
}
