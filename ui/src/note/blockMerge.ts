// Two versions of a note's body made from one earlier version, joined block by block: the
// user's edits and another program's, when they touched different blocks and list items. What
// both changed alike is taken once; two changes to one block, or two insertions at one place
// with different text, are no merge. A block one side added next to a block the other changed
// is no clash, nor are blocks that meet, changed or deleted one on each side.
//
// Blocks are compared by their text alone: the blank lines between them, the line ends and a
// byte-order mark apart. The join keeps the other program's bytes (the file's) wherever it has
// the block, and writes the user's new or changed blocks with the file's line ends.
import { diffArrays } from 'diff';
import { cutAlong, cutBody, type BodyCut } from './bodyCut';
import { BYTE_ORDER_MARK } from './byteOrderMark';
import type { Line } from './sourceLines';


/** The base's blocks [start, end) that one side replaced with its blocks [from, to). */
interface Hunk {
  start: number;
  end: number;
  from: number;
  to: number;
}

interface Version {
  cut: BodyCut;
  keys: string[];
}

function version(cut: BodyCut): Version {
  const keys = cut.starts.map((start, i) => {
    let key = cut.lines[start].text;
    for (let line = start + 1; line < cut.ends[i]; line++) key += `\n${cut.lines[line].text}`;
    return key;
  });
  return { cut, keys };
}

/** The side's changes to the base, and for each block of the base the side's block it stayed as (-1 where changed). */
function changesOf(base: string[], side: string[]): { hunks: Hunk[]; kept: Int32Array } {
  const hunks: Hunk[] = [];
  const kept = new Int32Array(base.length).fill(-1);
  let b = 0;
  let s = 0;
  let open: Hunk | null = null;
  for (const change of diffArrays(base, side)) {
    const n = change.count;
    if (!change.added && !change.removed) {
      for (let i = 0; i < n; i++) kept[b + i] = s + i;
      b += n;
      s += n;
      open = null;
      continue;
    }
    if (!open) hunks.push((open = { start: b, end: b, from: s, to: s }));
    if (change.removed) open.end = b += n;
    else open.to = s += n;
  }
  // A run of blocks deleted is a deletion of each: the other side may add between them.
  return { hunks: hunks.flatMap((h) => (h.from === h.to ? Array.from({ length: h.end - h.start }, (_, i) => ({ ...h, start: h.start + i, end: h.start + i + 1 })) : [h])), kept };
}

/** Whether two hunks touch one block of the base, or add at one place. */
function touch(a: { start: number; end: number }, b: { start: number; end: number }): boolean {
  if (a.start === a.end && b.start === b.end) return a.start === b.start;
  if (a.start === a.end) return b.start < a.start && a.start < b.end;
  if (b.start === b.end) return a.start < b.start && b.start < a.end;
  return a.start < b.end && b.start < a.end;
}

/** A block of the join: its index in the base and each side that has it (-1 where one does not). */
interface Placed {
  base: number;
  ours: number;
  theirs: number;
}

const OURS = 0;
const THEIRS = 1;

/** The blocks of the join, in order; null where the two sides changed one block apart. */
function joinBlocks(base: string[], ours: string[], theirs: string[]): Placed[] | null {
  const sides = [changesOf(base, ours), changesOf(base, theirs)];
  const all = sides.flatMap(({ hunks }, side) => hunks.map((hunk) => ({ ...hunk, side })));
  all.sort((a, b) => a.start - b.start || a.end - b.end || a.side - b.side);
  const placed: Placed[] = [];
  // How far each side's blocks run ahead of the base's, after the hunks placed so far.
  const ahead = [0, 0];
  let at = 0;
  const keep = (until: number) => {
    for (; at < until; at++) placed.push({ base: at, ours: sides[OURS].kept[at], theirs: sides[THEIRS].kept[at] });
  };
  for (let i = 0; i < all.length; ) {
    // The hunks that touch one another, on both sides, go together.
    const group = { start: all[i].start, end: all[i].end };
    let j = i + 1;
    while (j < all.length && touch(group, all[j])) group.end = Math.max(group.end, all[j++].end);
    const hunks = all.slice(i, j);
    i = j;
    keep(group.start);
    const span = (side: number) => {
      const from = group.start + ahead[side];
      for (const hunk of hunks) if (hunk.side === side) ahead[side] += hunk.to - hunk.from - (hunk.end - hunk.start);
      return { from, to: group.end + ahead[side] };
    };
    const [o, t] = [span(OURS), span(THEIRS)];
    const both = hunks.some((h) => h.side === OURS) && hunks.some((h) => h.side === THEIRS);
    if (both) {
      // The same change on both sides is made once.
      if (o.to - o.from !== t.to - t.from) return null;
      for (let k = 0; k < o.to - o.from; k++) if (ours[o.from + k] !== theirs[t.from + k]) return null;
      for (let k = 0; k < t.to - t.from; k++) placed.push({ base: -1, ours: o.from + k, theirs: t.from + k });
    } else if (hunks[0].side === OURS) {
      for (let k = o.from; k < o.to; k++) placed.push({ base: -1, ours: k, theirs: -1 });
    } else {
      for (let k = t.from; k < t.to; k++) placed.push({ base: -1, ours: -1, theirs: k });
    }
    at = group.end;
  }
  keep(base.length);
  return placed;
}

/** The blank lines before block `i` of a cut (its last block's count for the lines after the last). */
function gapBefore(cut: BodyCut, i: number): Line[] {
  const from = i === 0 ? 0 : cut.ends[i - 1];
  const to = i < cut.starts.length ? cut.starts[i] : cut.lines.length;
  return cut.lines.slice(from, to);
}

const sameLines = (a: readonly Line[], b: readonly Line[]) => a.length === b.length && a.every((line, i) => line.text === b[i].text);

/** The file's line end where it has one kind, else null; and its most common one. */
function lineEnds(lines: readonly Line[]): { only: string | null; common: string } {
  const counts = new Map<string, number>();
  for (const line of lines) if (line.end !== '') counts.set(line.end, (counts.get(line.end) ?? 0) + 1);
  let common = '\n';
  let most = 0;
  for (const [end, count] of counts) if (count > most) [common, most] = [end, count];
  return { only: counts.size === 1 ? common : null, common };
}

const endsLine = (lines: readonly Line[]) => lines.length > 0 && lines[lines.length - 1].end !== '';

// Reading a long body takes longer than a join may: the page reads the one it last read or wrote
// when it is idle, and a join from it takes that reading.
let prepared: { body: string; cut: BodyCut } | null = null;

/** Reads `base` ahead of a join from it; only the last one read is kept. */
export function prepareJoin(base: string): void {
  const body = base.startsWith(BYTE_ORDER_MARK) ? base.slice(1) : base;
  if (prepared?.body !== body) prepared = { body, cut: cutBody(body) };
}

/** The body with both sides' changes to `base`, or null where they changed the same block. */
export function mergeBodies(base: string, ours: string, theirs: string): string | null {
  if (ours === base || ours === theirs) return theirs;
  if (theirs === base) return ours;
  const marks = [base, ours, theirs].map((text) => text.startsWith(BYTE_ORDER_MARK));
  const [b, o, t] = [base, ours, theirs].map((text, i) => (marks[i] ? text.slice(1) : text));
  const baseCut = prepared?.body === b ? prepared.cut : cutBody(b);
  const [vb, vo, vt] = [baseCut, cutAlong(baseCut, o), cutAlong(baseCut, t)].map(version);
  const placed = joinBlocks(vb.keys, vo.keys, vt.keys);
  if (!placed) return null;
  const mark = marks[1] !== marks[0] ? marks[1] : marks[2];
  const finalEnd = endsLine(vo.cut.lines) !== endsLine(vb.cut.lines) ? endsLine(vo.cut.lines) : endsLine(vt.cut.lines);
  return (mark ? BYTE_ORDER_MARK : '') + writeJoin(placed, vb.cut, vo.cut, vt.cut, finalEnd);
}

function writeJoin(placed: readonly Placed[], base: BodyCut, ours: BodyCut, theirs: BodyCut, finalEnd: boolean): string {
  const ends = lineEnds(theirs.lines);
  // The user's lines take the file's line end where it has one kind; in a file of mixed line
  // ends, each keeps its own, which the page wrote as the line it stands for had it.
  const own = (line: Line) => ends.only ?? (line.end || ends.common);
  const out: Line[] = [];
  const put = (lines: readonly Line[], fromOurs: boolean) => {
    for (const line of lines) out.push(fromOurs ? { text: line.text, end: own(line) } : line);
  };
  const cuts = { base, ours, theirs };
  /** Where `before` and `after` stand together in a version: the index of the block after the lines between them; -1 where they do not. */
  const together = (side: keyof Placed, before: Placed | null, after: Placed | null) => {
    const a = before ? before[side] : -1;
    const z = after ? after[side] : cuts[side].starts.length;
    return (before && a < 0) || (after && z < 0) || z !== a + 1 ? -1 : z;
  };
  // The blank lines between two blocks of the join; null stands for its start or end.
  const gap = (before: Placed | null, after: Placed | null) => {
    const inOurs = together('ours', before, after);
    const inTheirs = together('theirs', before, after);
    const inBase = together('base', before, after);
    if (inTheirs >= 0 && inOurs >= 0) {
      // Where both have the two blocks together, the side that changed the lines between them has its way.
      const unchanged = inBase >= 0 && sameLines(gapBefore(theirs, inTheirs), gapBefore(base, inBase));
      return unchanged ? put(gapBefore(ours, inOurs), true) : put(gapBefore(theirs, inTheirs), false);
    }
    if (inTheirs >= 0) return put(gapBefore(theirs, inTheirs), false);
    if (inOurs >= 0) return put(gapBefore(ours, inOurs), true);
    // The start or end of the body, where neither side has the block there.
    if (!before || !after) return put(gapBefore(theirs, before ? theirs.starts.length : 0), false);
    // Blocks that meet only in the join: the blank lines after the first as its side has them,
    // else those before the second where only they hold one, so that the two still read apart.
    const first = before.theirs >= 0 ? { lines: gapBefore(theirs, before.theirs + 1), mine: false } : { lines: gapBefore(ours, before.ours + 1), mine: true };
    const second = after.theirs >= 0 ? { lines: gapBefore(theirs, after.theirs), mine: false } : { lines: gapBefore(ours, after.ours), mine: true };
    const chosen = first.lines.length > 0 || second.lines.length === 0 ? first : second;
    put(chosen.lines, chosen.mine);
  };
  const blockLines = (cut: BodyCut, i: number) => cut.lines.slice(cut.starts[i], cut.ends[i]);
  let previous: Placed | null = null;
  for (const block of placed) {
    gap(previous, block);
    if (block.theirs >= 0) put(blockLines(theirs, block.theirs), false);
    else put(blockLines(ours, block.ours), true);
    previous = block;
  }
  gap(previous, null);
  let text = '';
  for (let i = 0; i < out.length; i++) {
    const last = i === out.length - 1;
    text += out[i].text + (last && !finalEnd ? '' : out[i].end || ends.common);
  }
  return text;
}
