// A note's body cut into the units a join compares: its blocks as a save reads them, each
// without the blank lines after it, which stand apart between the blocks. Reading a long note
// costs more than a join may take, so a version made from another is read only where its lines
// differ from that one's, with a block of the other's on each side.
import { blockEnd, isBlankLine, joinLines, splitLines, type Line } from './sourceLines';
import { blockStarts } from './sourceOutline';

export interface BodyCut {
  lines: Line[];
  /** The first line of each block. */
  starts: number[];
  /** The line after each block's last, the blank lines after it left out. */
  ends: number[];
}

/** The cut of `lines` whose blocks start at `starts`. */
function cutAt(lines: Line[], starts: readonly number[]): BodyCut {
  const ends = starts.map((start, i) => blockEnd(lines, start, i + 1 < starts.length ? starts[i + 1] : lines.length));
  return { lines, starts: [...starts], ends };
}

/** Where the blocks of `lines` (the lines of `text`) start; where they cannot be told apart, all but the blank lines around them are one. */
function startsOf(lines: readonly Line[], text = joinLines(lines)): number[] {
  const starts = blockStarts(text);
  if (starts) return starts;
  const first = lines.findIndex((line) => !isBlankLine(line));
  return first < 0 ? [] : [first];
}

export function cutBody(body: string): BodyCut {
  const lines = splitLines(body);
  return cutAt(lines, startsOf(lines, body));
}

/**
 * The cut of `body`, a version of the body cut in `like`, as `cutBody` gives it. Only the lines
 * from the block before the first that differs to the block after the last are read; where the
 * block after them does not start as it did, the rest is read too.
 */
export function cutAlong(like: BodyCut, body: string): BodyCut {
  const lines = splitLines(body);
  const base = like.lines;
  const blocks = like.starts.length;
  let head = 0;
  const shorter = Math.min(lines.length, base.length);
  while (head < shorter && lines[head].text === base[head].text) head += 1;
  let tail = 0;
  while (tail < shorter - head && lines[lines.length - 1 - tail].text === base[base.length - 1 - tail].text) tail += 1;
  if (blocks === 0 || (head === lines.length && head === base.length)) return cutAt(lines, like.starts);
  const shift = lines.length - base.length;
  // The block before the one the first difference is in, and the block after the one the common tail starts in.
  let before = 0;
  while (before + 1 < blocks && like.starts[before + 1] <= head) before += 1;
  before = Math.max(0, before - 1);
  let after = 0;
  while (after < blocks && like.starts[after] < base.length - tail) after += 1;
  const from = before === 0 ? 0 : like.starts[before];
  const kept = (block: number) => (block < blocks ? like.starts[block] : base.length);
  // Read up to the block after `after`, so that `after` is seen to start where it did.
  const to = kept(after + 1) + shift;
  const read = startsOf(lines.slice(from, to)).map((start) => start + from);
  const starts = [...like.starts.slice(0, before), ...read.filter((start) => start < kept(after) + shift)];
  if (after < blocks) {
    const expected = like.starts.slice(after, after + 1).map((start) => start + shift);
    const found = read.filter((start) => start >= kept(after) + shift);
    if (found.length !== expected.length || found.some((start, i) => start !== expected[i])) return cutBody(body);
    starts.push(...like.starts.slice(after).map((start) => start + shift));
  }
  return cutAt(lines, starts);
}
