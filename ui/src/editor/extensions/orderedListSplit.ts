// A numbered list split in two by an edit (an item lifted out of it) keeps the numbers of the
// items after the split: the editor copies the list's start to both halves, which would show
// "3." as "1." and save it renumbered.
import type { Node as DocNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { Mapping } from '@tiptap/pm/transform';
import { mendAfterEdits } from './mendAfterEdits';

interface Half {
  pos: number;
  node: DocNode;
  /** The list it was part of before the edit, and the index of its first item there. */
  from: DocNode;
  index: number;
}

/** The numbered lists of `doc` that were part of a numbered list of `old`, with where they began in it. */
function halves(old: DocNode, doc: DocNode, back: Mapping): Half[] {
  const found: Half[] = [];
  doc.descendants((node, pos) => {
    // No list stands inside a text block: its inline nodes, most of a long note, are not visited.
    if (node.type.name !== 'orderedList' || node.childCount === 0) return !node.isTextblock;
    const was = old.resolve(back.map(pos + 2, 1));
    for (let depth = was.depth; depth > 0; depth--) {
      const from = was.node(depth);
      if (from.type.name !== 'orderedList') continue;
      found.push({ pos, node, from, index: was.index(depth) });
      break;
    }
    return true;
  });
  return found;
}

export function numberSplitLists(transactions: readonly Transaction[], old: DocNode, doc: DocNode, tr: Transaction): Transaction | null {
  const back = new Mapping(transactions.flatMap((t) => t.mapping.maps)).invert();
  const found = halves(old, doc, back);
  const parts = new Map<DocNode, number>();
  for (const half of found) parts.set(half.from, (parts.get(half.from) ?? 0) + 1);
  for (const { pos, node, from, index } of found) {
    const start = Number(from.attrs.start ?? 1);
    if ((parts.get(from) ?? 0) < 2 || index === 0 || Number(node.attrs.start ?? 1) !== start) continue;
    tr.setNodeAttribute(pos, 'start', start + index);
  }
  return tr.docChanged ? tr : null;
}

export const OrderedListSplit = mendAfterEdits('orderedListSplit', (transactions, old, state) =>
  numberSplitLists(transactions, old.doc, state.doc, state.tr),
);
