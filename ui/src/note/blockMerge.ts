// Two versions of a note's body made from one earlier version, joined block by block: the
// user's edits and another program's, when they touched different blocks and list items. What
// both changed alike is taken once; where they changed one block apart, there is no merge. A
// block one side added next to a block the other changed is no clash: a line appended at the end
// of the file while the user edits the last paragraph joins.
import { diffIndices } from 'node-diff3';
import { bodyPieces } from './sourceOutline';

interface Hunk {
  /** The pieces of the base it replaces, [start, end); an empty range where it only adds. */
  start: number;
  end: number;
  content: string[];
  side: number;
}

function hunksOf(base: string[], version: string[], side: number): Hunk[] {
  return diffIndices(base, version).map((h) => ({ start: h.buffer1[0], end: h.buffer1[0] + h.buffer1[1], content: h.buffer2Content, side }));
}

const sameHunk = (a: Hunk, b: Hunk) => a.start === b.start && a.end === b.end && a.content.join('\u0000') === b.content.join('\u0000');

/** Whether two hunks of the two sides touch the same pieces of the base (or add at one place). */
function clash(a: Hunk, b: Hunk): boolean {
  if (a.start === a.end && b.start === b.end) return a.start === b.start;
  if (a.start === a.end) return b.start < a.start && a.start < b.end;
  if (b.start === b.end) return a.start < b.start && b.start < a.end;
  return a.start < b.end && b.start < a.end;
}

/** `base` with the hunks of both sides, or null where they clash. */
function merge3(base: string[], ours: string[], theirs: string[]): string[] | null {
  const all = [...hunksOf(base, ours, 0), ...hunksOf(base, theirs, 1)].sort((a, b) => a.start - b.start || a.end - b.end);
  const kept: Hunk[] = [];
  for (const hunk of all) {
    const other = kept.filter((k) => k.side !== hunk.side && clash(k, hunk));
    if (other.some((k) => !sameHunk(k, hunk))) return null;
    // The same change on both sides is made once.
    if (other.length === 0) kept.push(hunk);
  }
  const out: string[] = [];
  let at = 0;
  for (const hunk of kept) {
    out.push(...base.slice(at, hunk.start), ...hunk.content);
    at = hunk.end;
  }
  out.push(...base.slice(at));
  return out;
}

function commonHead(lists: string[][]): number {
  let n = 0;
  while (lists.every((list) => n < list.length && list[n] === lists[0][n])) n += 1;
  return n;
}

function commonTail(lists: string[][], head: number): number {
  let n = 0;
  const fits = (list: string[]) => list.length - n - 1 >= head && list[list.length - n - 1] === lists[0][lists[0].length - n - 1];
  while (lists.every(fits)) n += 1;
  return n;
}

const endsLine = (text: string) => text.endsWith('\n');

/** The body with both sides' changes to `base`, or null where they changed the same block. */
export function mergeBodies(base: string, ours: string, theirs: string): string | null {
  if (ours === base || ours === theirs) return theirs;
  if (theirs === base) return ours;
  const ends = [base, ours, theirs].map(endsLine);
  if (ends.every(Boolean)) return mergePieces(base, ours, theirs);
  // A line end added after the last block, or taken away, is no change to that block (another
  // program appended a paragraph to a body without one): the three are compared with one, and
  // the body ends with one where the side that changed that says so.
  const ended = (text: string) => (text === '' || endsLine(text) ? text : `${text}${text.includes('\r\n') ? '\r\n' : '\n'}`);
  const merged = mergePieces(ended(base), ended(ours), ended(theirs));
  if (merged === null || (ends[1] !== ends[0] ? ends[1] : ends[2])) return merged;
  return merged.replace(/\r?\n$/, '');
}

function mergePieces(base: string, ours: string, theirs: string): string | null {
  const lists = [bodyPieces(ours), bodyPieces(base), bodyPieces(theirs)];
  // The long runs all three share are left out of the comparison, which costs the square of its length.
  const head = commonHead(lists);
  const tail = commonTail(lists, head);
  const [o, b, t] = lists.map((list) => list.slice(head, list.length - tail));
  const merged = merge3(b, o, t);
  if (!merged) return null;
  return [...lists[0].slice(0, head), ...merged, ...lists[0].slice(lists[0].length - tail)].join('');
}
