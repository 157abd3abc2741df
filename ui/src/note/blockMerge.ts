// Two versions of a note's body made from one earlier version, joined block by block: the
// user's edits and another program's, when they touched different blocks and list items. What
// both changed alike is taken once; where they changed one block apart, there is no merge.
import { diff3Merge } from 'node-diff3';
import { bodyPieces } from './sourceOutline';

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

/** The body with both sides' changes to `base`, or null where they changed the same block. */
export function mergeBodies(base: string, ours: string, theirs: string): string | null {
  if (ours === base || ours === theirs) return theirs;
  if (theirs === base) return ours;
  const lists = [bodyPieces(ours), bodyPieces(base), bodyPieces(theirs)];
  // The long runs all three share are left out of the comparison, which costs the square of its length.
  const head = commonHead(lists);
  const tail = commonTail(lists, head);
  const [o, b, t] = lists.map((list) => list.slice(head, list.length - tail));
  const merged: string[] = [];
  for (const region of diff3Merge(o, b, t)) {
    if (region.conflict) return null;
    merged.push(...(region.ok ?? []));
  }
  return [...lists[0].slice(0, head), ...merged, ...lists[0].slice(lists[0].length - tail)].join('');
}
