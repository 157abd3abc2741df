// Which children of a node are still the children of an earlier version of it. The editor keeps
// every node an edit did not touch (the same object), so most are found by identity; a node
// changed and changed back (an undo) is equal but new, and is found by comparison in the gap
// between the nodes found the first way.
import type { Node as DocNode } from '@tiptap/pm/model';

// Gaps up to this size are compared child by child; larger ones only by a key of type and text.
const SMALL_GAP = 32;

/** Indexes of the longest increasing subsequence of `values` (entries below 0 are skipped). */
function longestIncreasing(values: readonly number[]): Set<number> {
  const tails: number[] = [];
  const previous = new Array<number>(values.length).fill(-1);
  for (let i = 0; i < values.length; i++) {
    const value = values[i];
    if (value < 0) continue;
    let low = 0;
    let high = tails.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (values[tails[mid]] < value) low = mid + 1;
      else high = mid;
    }
    if (low > 0) previous[i] = tails[low - 1];
    tails[low] = i;
  }
  const kept = new Set<number>();
  for (let i = tails.length ? tails[tails.length - 1] : -1; i >= 0; i = previous[i]) kept.add(i);
  return kept;
}

const keyOf = (node: DocNode) => `${node.type.name}\u0000${node.textContent}`;

/** Pairs equal children of `base` [b0, b1) and `now` [n0, n1), in order. */
function matchGap(base: DocNode, now: DocNode, b0: number, b1: number, n0: number, n1: number, match: number[]): void {
  if (b0 >= b1 || n0 >= n1) return;
  if (b1 - b0 <= SMALL_GAP && n1 - n0 <= SMALL_GAP) {
    let b = b0;
    for (let n = n0; n < n1 && b < b1; n++) {
      for (let at = b; at < b1; at++) {
        if (now.child(n).eq(base.child(at))) {
          match[n] = at;
          b = at + 1;
          break;
        }
      }
    }
    return;
  }
  const byKey = new Map<string, number[]>();
  for (let at = b0; at < b1; at++) {
    const key = keyOf(base.child(at));
    const list = byKey.get(key);
    if (list) list.push(at);
    else byKey.set(key, [at]);
  }
  let floor = b0;
  for (let n = n0; n < n1; n++) {
    const candidates = byKey.get(keyOf(now.child(n)));
    const at = candidates?.find((c) => c >= floor && now.child(n).eq(base.child(c)));
    if (at !== undefined) {
      match[n] = at;
      floor = at + 1;
    }
  }
}

/**
 * For each child of `now`, the index of the child of `base` it still is, or -1. The indexes
 * found increase: a node moved is a new node where it now stands.
 */
export function matchChildren(base: DocNode, now: DocNode): number[] {
  const index = new Map<DocNode, number>();
  base.forEach((child, _offset, i) => {
    if (!index.has(child)) index.set(child, i);
  });
  const same: number[] = [];
  now.forEach((child) => same.push(index.get(child) ?? -1));
  const kept = longestIncreasing(same);
  const match = same.map((value, i) => (kept.has(i) ? value : -1));
  // The gaps between the nodes kept, compared.
  let lastNow = -1;
  let lastBase = -1;
  for (let n = 0; n <= match.length; n++) {
    if (n < match.length && match[n] < 0) continue;
    const nextBase = n < match.length ? match[n] : base.childCount;
    matchGap(base, now, lastBase + 1, nextBase, lastNow + 1, n, match);
    lastNow = n;
    lastBase = nextBase;
  }
  return match;
}
