// Where a transaction changed its document: one span of the new document that covers every
// step. Outside it, the text and the runs are as before, shifted by the change in size after it.
import { AttrStep, DocAttrStep, AddMarkStep, AddNodeMarkStep, RemoveMarkStep, RemoveNodeMarkStep, ReplaceAroundStep, ReplaceStep } from '@tiptap/pm/transform';
import type { Transaction } from '@tiptap/pm/state';

export interface ChangedSpan {
  from: number;
  to: number;
}

// Steps that change neither text nor runs beyond the ranges their maps report.
const MAPPED_STEPS = [ReplaceStep, ReplaceAroundStep, AttrStep, DocAttrStep, AddNodeMarkStep, RemoveNodeMarkStep];
// Steps that split or join runs between their ends without reporting a range.
const MARK_STEPS = [AddMarkStep, RemoveMarkStep];

/** The changed span; null when nothing changed; 'unknown' for a step of a kind not known here. */
export function changedSpan(tr: Transaction): ChangedSpan | null | 'unknown' {
  let from = Infinity;
  let to = -Infinity;
  const cover = (start: number, end: number) => {
    from = Math.min(from, start);
    to = Math.max(to, end);
  };
  for (let i = 0; i < tr.steps.length; i += 1) {
    const step = tr.steps[i];
    const map = tr.mapping.maps[i];
    if (from <= to) {
      from = map.map(from, -1);
      to = map.map(to, 1);
    }
    if (MARK_STEPS.some((kind) => step instanceof kind)) {
      const marked = step as AddMarkStep | RemoveMarkStep;
      cover(marked.from, marked.to);
    } else if (!MAPPED_STEPS.some((kind) => step instanceof kind)) {
      return 'unknown';
    }
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => cover(newStart, newEnd));
  }
  return from <= to ? { from, to } : null;
}
