// Replacing every match in one step: the blocks from the one holding the first match to the
// one holding the last are put back with their matches replaced, the untouched ones as they
// were. One change per match would have made the step listeners of the editor (the link and
// deletion trackers) map every change through every other, which takes seconds for a few
// thousand matches. The selection is mapped as one change per match would have mapped it.
import { Fragment, type Node as PmNode } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import type { Mappable, MapResult } from '@tiptap/pm/transform';
import type { MatchList } from './matchList';

/** `node` (at `pos`) with the matches first..end, which all lie inside it, replaced by `text`. */
function replacedIn(node: PmNode, pos: number, matches: MatchList, first: number, end: number, text: string): PmNode | null {
  const { starts, size } = matches;
  if (node.isText) {
    let out = '';
    let at = 0;
    for (let i = first; i < end; i += 1) {
      const offset = starts[i] - pos;
      out += node.text!.slice(at, offset) + text;
      at = offset + size;
    }
    out += node.text!.slice(at);
    return out ? node.type.schema.text(out, node.marks) : null;
  }
  // Appended one by one, so that runs left side by side with the same marks become one.
  let content = Fragment.empty;
  let childPos = pos + 1;
  let i = first;
  node.forEach((child) => {
    const childEnd = childPos + child.nodeSize;
    let j = i;
    while (j < end && starts[j] < childEnd) j += 1;
    const replaced = j > i ? replacedIn(child, childPos, matches, i, j, text) : child;
    if (replaced) content = content.append(Fragment.from(replaced));
    i = j;
    childPos = childEnd;
  });
  return node.copy(content);
}

/** Where a position goes when every match is replaced by text of `length`, one change each. */
function mappingOf(matches: MatchList, length: number): Mappable {
  const shift = length - matches.size;
  const map = (pos: number, assoc = 1): number => {
    const before = matches.firstStartingAt(pos);
    const inside = before > 0 && matches.starts[before - 1] + matches.size > pos ? before - 1 : -1;
    if (inside >= 0) return matches.starts[inside] + inside * shift + (assoc < 0 ? 0 : length);
    return pos + before * shift;
  };
  return {
    map,
    mapResult: (pos, assoc) => ({ pos: map(pos, assoc), deleted: false, deletedBefore: false, deletedAfter: false, deletedAcross: false }) as MapResult,
  };
}

/** Every match replaced in one step, so one undo step restores them all. */
export function replaceAllTransaction(state: EditorState, matches: MatchList, text: string): Transaction {
  const { doc } = state;
  const $first = doc.resolve(matches.starts[0]);
  const $last = doc.resolve(matches.starts[matches.length - 1]);
  const from = $first.before(1);
  const to = $last.after(1);
  const blocks: PmNode[] = [];
  let pos = from;
  let i = 0;
  for (let index = $first.index(0); index <= $last.index(0); index += 1) {
    const block = doc.child(index);
    const blockEnd = pos + block.nodeSize;
    let j = i;
    while (j < matches.length && matches.starts[j] < blockEnd) j += 1;
    blocks.push(j > i ? replacedIn(block, pos, matches, i, j, text)! : block);
    i = j;
    pos = blockEnd;
  }
  const tr = state.tr.replaceWith(from, to, Fragment.fromArray(blocks));
  return tr.setSelection(state.selection.map(tr.doc, mappingOf(matches, text.length))).scrollIntoView();
}
