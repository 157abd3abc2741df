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
import { commonLineEnd, type Line } from './sourceLines';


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

type Changes = ReturnType<typeof changesOf>;

const touchesAny = (hunk: Hunk, others: readonly Hunk[]) => others.some((other) => touch(hunk, other));

// How far a deletion among blocks alike is moved at the most.
const MOST_SLID = 100;

/** Whether `now` reads as `was` changed: they share at least half of the shorter one at their ends. */
function changedFrom(was: string, now: string): boolean {
  const shorter = Math.min(was.length, now.length);
  let same = 0;
  while (same < shorter && was[same] === now[same]) same += 1;
  for (let k = 1; same < shorter && was[was.length - k] === now[now.length - k]; k++) same += 1;
  return same * 2 >= shorter;
}

/**
 * A side's changes laid as the blocks allow: a diff places a change among blocks alike (`Text`
 * five times) at one of them as it likes, takes a change of one of them for a block added and
 * its twin deleted further on, and a run of deleted blocks followed by a changed one for one
 * change. A deletion is put beside the block added that reads as its change; with `others`, the
 * other side's changes, a change that meets one of them has its deletions taken apart, and a
 * deletion of one of several blocks alike moves to the nearest of them the other side left alone.
 */
function apart(mine: Changes, others: readonly Hunk[] | null, base: readonly string[], side: readonly string[]): Changes {
  const kept = mine.kept.slice();
  // The base's blocks the other side changed or deleted: a deletion of one of them meets that change.
  const covered = new Uint8Array(base.length);
  for (const other of others ?? []) covered.fill(1, other.start, other.end);
  let hunks: (Hunk | null)[] = [];
  for (const hunk of mine.hunks) {
    const deleted = hunk.end - hunk.start - (hunk.to - hunk.from);
    if (!others || hunk.to === hunk.from || deleted <= 0 || !touchesAny(hunk, others)) {
      hunks.push(hunk);
      continue;
    }
    // The changed blocks at the end of the hunk, or at its start, and each other one deleted alone.
    const alone = (from: number, at: number) => Array.from({ length: deleted }, (_, i) => ({ start: from + i, end: from + i + 1, from: at, to: at }));
    const changedLast = [...alone(hunk.start, hunk.from), { start: hunk.start + deleted, end: hunk.end, from: hunk.from, to: hunk.to }];
    const changedFirst = [{ start: hunk.start, end: hunk.end - deleted, from: hunk.from, to: hunk.to }, ...alone(hunk.end - deleted, hunk.to)];
    const clashes = (pieces: Hunk[]) => pieces.filter((piece) => (piece.from === piece.to ? covered[piece.start] === 1 : touchesAny(piece, others))).length;
    hunks.push(...(clashes(changedFirst) < clashes(changedLast) ? changedFirst : changedLast));
  }
  const added = new Map<number, number>();
  hunks.forEach((h, n) => h && h.start === h.end && added.set(h.start, n));
  const isDeletion = (h: Hunk | null): h is Hunk => h !== null && h.from === h.to && h.end === h.start + 1;
  /**
   * Moves deletion `n` to the nearest block alike, within reach, that `fits`: no further than a
   * run of kept blocks of its text. A block its side added among them stays where it is in the
   * side's text, one block of the run further on in the base's.
   */
  const slide = (n: number, fits: (j: number) => boolean): number | null => {
    const i = hunks[n]!.start;
    let [left, right] = [true, true];
    for (let distance = 1; distance <= MOST_SLID && (left || right); distance++) {
      const [l, r] = [i - distance, i + distance];
      left &&= l >= 0 && base[l] === base[i] && kept[l] >= 0;
      right &&= r < base.length && base[r] === base[i] && kept[r] >= 0;
      const j = left && fits(l) ? l : right && fits(r) ? r : null;
      if (j === null) continue;
      const from = j < i ? kept[j] : kept[j] + 1;
      if (j < i) kept.copyWithin(j + 1, j, i);
      else kept.copyWithin(i, i + 1, j + 1);
      kept[j] = -1;
      hunks[n] = { start: j, end: j + 1, from, to: from };
      const passed = j < i ? [j + 1, i] : [i + 1, j];
      const shift = j < i ? 1 : -1;
      const moved: [number, number][] = [];
      for (let q = passed[0]; q <= passed[1]; q++) {
        const m = added.get(q);
        if (m === undefined) continue;
        added.delete(q);
        moved.push([q + shift, m]);
        hunks[m] = { ...hunks[m]!, start: q + shift, end: q + shift };
      }
      for (const [q, m] of moved) added.set(q, m);
      return j;
    }
    return null;
  };
  // The block added beside base block `j` (before it, or after it), where it reads as a change of base block `i`.
  const changeOf = (i: number, j: number) => {
    const m = added.get(j < i ? j : j + 1);
    return m !== undefined && hunks[m]!.to - hunks[m]!.from === 1 && changedFrom(base[i], side[hunks[m]!.from]) ? m : undefined;
  };
  for (let n = 0; n < hunks.length; n++) {
    const hunk = hunks[n];
    // A block changed among blocks alike can come as one added and its twin deleted further on: it is the change of one.
    if (!isDeletion(hunk)) continue;
    const i = hunk.start;
    const j = slide(n, (at) => changeOf(i, at) !== undefined);
    if (j === null) continue;
    const m = changeOf(i, j)!;
    hunks[n] = { start: j, end: j + 1, from: hunks[m]!.from, to: hunks[m]!.to };
    added.delete(hunks[m]!.start);
    hunks[m] = null;
  }
  for (let n = 0; others && n < hunks.length; n++) {
    const hunk = hunks[n];
    if (isDeletion(hunk) && covered[hunk.start]) slide(n, (at) => !covered[at]);
  }
  hunks = hunks.filter((h) => h !== null);
  (hunks as Hunk[]).sort((a, b) => a.start - b.start || a.end - b.end);
  return { hunks: hunks as Hunk[], kept };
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
  // Each side's own changes paired first, then laid apart from the other's as it finally stands.
  const o = apart(changesOf(base, ours), null, base, ours);
  const t = apart(changesOf(base, theirs), null, base, theirs);
  const oursApart = apart(o, t.hunks, base, ours);
  const sides = [oursApart, apart(t, oursApart.hunks, base, theirs)];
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

/** The file's line end where it has one kind, else null; and its most common one, as a save chooses it. */
function lineEnds(lines: readonly Line[]): { only: string | null; common: string } {
  const kinds = new Set<string>();
  for (const line of lines) if (line.end !== '') kinds.add(line.end);
  const common = commonLineEnd(lines);
  return { only: kinds.size === 1 ? common : null, common };
}

const endsLine = (lines: readonly Line[]) => lines.length > 0 && lines[lines.length - 1].end !== '';

/**
 * A body read ahead of a join from it: reading a long body takes longer than a join may, so the
 * page reads the one it last read or wrote when it is idle.
 */
export interface JoinBase {
  body: string;
  cut: BodyCut;
}

export function prepareJoin(base: string): JoinBase {
  const body = base.startsWith(BYTE_ORDER_MARK) ? base.slice(1) : base;
  return { body, cut: cutBody(body) };
}

/** The body with both sides' changes to `base` (read ahead as `prepared`, where it was), or null where they changed the same block. */
export function mergeBodies(base: string, ours: string, theirs: string, prepared?: JoinBase | null): string | null {
  if (ours === base || ours === theirs) return theirs;
  if (theirs === base) return ours;
  const marks = [base, ours, theirs].map((text) => text.startsWith(BYTE_ORDER_MARK));
  const [b, o, t] = [base, ours, theirs].map((text, i) => (marks[i] ? text.slice(1) : text));
  const baseCut = prepared?.body === b ? prepared.cut : cutBody(b);
  const [vb, vo, vt] = [baseCut, cutAlong(baseCut, o), cutAlong(baseCut, t)].map(version);
  const placed = joinBlocks(vb.keys, vo.keys, vt.keys);
  if (!placed) return null;
  const mark = marks[1] !== marks[0] ? marks[1] : marks[2];
  // The file's last line end as the file has it: the user's side writes one where its last block asks for it, not by choice.
  const finalEnd = endsLine(vt.cut.lines);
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
  for (const line of out) text += line.text + (line.end || ends.common);
  // Without a last line end, blank lines the user's side has after its last block end with it too.
  return finalEnd ? text : text.replace(/(\r\n|\r|\n)+$/, '');
}
