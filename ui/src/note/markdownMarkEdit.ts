// A mark put on or taken off one run of a block's text (Ctrl+B, Ctrl+I), made in the block's own
// text: delimiters added around the run, or taken off the emphasis that held just the run; the
// rest of the block (its reference links, wrapped lines, breaks) stays as the user wrote it.
import type { Node as DocNode } from '@tiptap/pm/model';
import type { Reading } from './markdownShown';
import type { Shown } from './shownText';

// The delimiters of each mark Markdown writes so, the converter's first.
const DELIMITERS: Readonly<Record<string, readonly string[]>> = { italic: ['*', '_'], bold: ['**', '__'], strike: ['~~'] };
const MAX_PLACES = 4;

/** The marks of each character the nodes show, by name; none for an object (an image, a break). */
function marksOf(nodes: readonly DocNode[]): string[][] {
  const out: string[][] = [];
  const visit = (node: DocNode) => {
    if (node.isText) for (let i = 0; i < (node.text ?? '').length; i++) out.push(node.marks.map((m) => m.type.name));
    else if (node.isLeaf) out.push([]);
    else node.forEach(visit);
  };
  nodes.forEach(visit);
  return out;
}

interface MarkChange {
  mark: string;
  added: boolean;
  /** The shown characters it covers, `to` not included. */
  from: number;
  to: number;
}

/** The one mark put on or taken off one run of characters; null where the marks changed otherwise. */
function markChange(before: readonly DocNode[], after: readonly DocNode[]): MarkChange | null {
  const [was, now] = [marksOf(before), marksOf(after)];
  if (was.length !== now.length) return null;
  let change: MarkChange | null = null;
  for (let i = 0; i < was.length; i++) {
    const added = now[i].filter((m) => !was[i].includes(m));
    const removed = was[i].filter((m) => !now[i].includes(m));
    if (added.length + removed.length === 0) continue;
    if (added.length + removed.length !== 1) return null;
    const mark = added[0] ?? removed[0];
    if (!change) change = { mark, added: added.length === 1, from: i, to: i + 1 };
    else if (change.mark !== mark || change.added !== (added.length === 1) || change.to !== i) return null;
    else change.to = i + 1;
  }
  return change && DELIMITERS[change.mark] ? change : null;
}

/** Delimiter forms to try, the one the block already uses first. */
function delimitersFor(mark: string, source: string): string[] {
  const forms = [...DELIMITERS[mark]];
  return forms.sort((a, b) => Number(source.includes(b)) - Number(source.includes(a)));
}

/**
 * `source` with the one mark change that turned `before` into `after` (which show the same text)
 * made in it, where `holds` finds the result reads as `after`; null otherwise.
 */
export function editMarks(source: string, reading: Reading, shown: Shown, before: readonly DocNode[], after: readonly DocNode[], holds: (text: string) => boolean): string | null {
  const change = markChange(before, after);
  if (!change) return null;
  const { from, to } = change;
  const start = shown.from[from];
  const end = shown.to[to - 1];
  if (!change.added) {
    // The emphasis that holds exactly the run loses its delimiters.
    for (const token of reading.tokens) {
      for (const delimiter of DELIMITERS[change.mark]) {
        const k = delimiter.length;
        if (token.start + k !== start || token.end - k !== end) continue;
        if (source.slice(token.start, start) !== source.slice(end, token.end) || !/^[*_~]+$/.test(source.slice(token.start, start))) continue;
        const result = source.slice(0, token.start) + source.slice(start, end) + source.slice(token.end);
        if (holds(result)) return result;
      }
    }
    return null;
  }
  // Right around the run's characters, or at the edges of the tokens beside them; first inside
  // the blanks at the run's edges, which a delimiter cannot stand beside on its inner side.
  let [first, last] = [from, to - 1];
  while (first < last && /\s/.test(shown.text[first])) first += 1;
  while (last > first && /\s/.test(shown.text[last])) last -= 1;
  const between = (low: number, high: number) => [...reading.bounds].filter((b) => b >= low && b <= high);
  const opens = [...new Set([shown.from[first], start, ...between(from > 0 ? shown.to[from - 1] : 0, start)])].slice(0, MAX_PLACES);
  const closes = [...new Set([shown.to[last], end, ...between(end, to < shown.text.length ? shown.from[to] : source.length)])].slice(0, MAX_PLACES);
  for (const delimiter of delimitersFor(change.mark, source)) {
    for (const open of opens) {
      for (const close of closes) {
        if (close < open) continue;
        const result = source.slice(0, open) + delimiter + source.slice(open, close) + delimiter + source.slice(close);
        if (holds(result)) return result;
      }
    }
  }
  return null;
}
