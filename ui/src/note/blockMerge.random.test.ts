// Joins of random block edits on both sides of the notes in the fixtures, checked against what
// the edits say the join must be: where the sides touched different blocks, both edits and every
// other block as the file has it; where they touched one block, no join (the store then writes
// the user's version beside the file). The seed of a failing case is in its message.
import { describe, expect, it } from 'vitest';
import { seededRandom, type SeededRandom } from '../test-support/seededRandom';
import { mergeBodies } from './blockMerge';
import { cutAlong, cutBody, type BodyCut } from './bodyCut';
import { joinLines, type Line } from './sourceLines';

// Blocks of one text, together and apart: a deletion of one of them is a deletion of one.
const REPEATED = '# Runbook\n\nText\n\nText\n\nText\n\nText\n\nText\n\n## Steps\n\n- step\n- step\n- step\n\nDone.\n\nText\n\nCheck.\n\nText\n';
const read = Object.entries(import.meta.glob('../test-support/notes/*.md', { query: '?raw', import: 'default', eager: true })).map(
  ([path, text]) => ({ name: path.replace(/^.*\/|\.md$/g, ''), body: text as string }),
);
const fixtures = [...read, { name: 'repeated blocks', body: REPEATED }].flatMap((fixture) => [
  fixture,
  { name: `${fixture.name}, without a last line end`, body: fixture.body.replace(/(\r\n|\r|\n)+$/, '') },
]);
const SEEDS = Number(process.env.SEEDS ?? 9);
// Another offset runs other cases: SEED_OFFSET=1000 npx vitest run blockMerge.random
const SEED_OFFSET = Number(process.env.SEED_OFFSET ?? 0);

/** A change appends its word to a block's first line; an insertion puts a paragraph of it before block `at` (the block count: at the end). */
type Edit = { kind: 'change'; block: number; word: string } | { kind: 'delete'; block: number; word: string } | { kind: 'insert'; at: number; word: string };

const keysOf = (cut: BodyCut) => cut.starts.map((start, i) => cut.lines.slice(start, cut.ends[i]).map((line) => line.text).join('\n'));

/** The lines of the body with the edits made, from the last to the first. */
function edited(cut: BodyCut, edits: readonly Edit[]): string {
  const lines: Line[] = cut.lines.map((line) => ({ ...line }));
  const lineOf = (edit: Edit) => (edit.kind === 'insert' ? (edit.at === 0 ? cut.starts[0] : cut.ends[edit.at - 1]) : cut.starts[edit.block]);
  for (const edit of [...edits].sort((a, b) => lineOf(b) - lineOf(a))) {
    const at = lineOf(edit);
    if (edit.kind === 'change') {
      lines[at] = { ...lines[at], text: `${lines[at].text} ${edit.word}` };
    } else if (edit.kind === 'delete') {
      const last = edit.block === cut.starts.length - 1;
      const from = last ? (edit.block === 0 ? at : cut.ends[edit.block - 1]) : at;
      const to = last ? cut.ends[edit.block] : cut.starts[edit.block + 1];
      lines.splice(from, to - from);
    } else if (edit.at === 0) {
      lines.splice(at, 0, { text: `${edit.word}.`, end: '\n' }, { text: '', end: '\n' });
    } else {
      const added = [{ text: '', end: '\n' }, { text: `${edit.word}.`, end: '\n' }];
      if (at < lines.length && lines[at].text.trim() !== '') added.push({ text: '', end: '\n' });
      if (at === lines.length && lines[at - 1].end === '') [lines[at - 1], added[added.length - 1]] = [{ ...lines[at - 1], end: '\n' }, { ...added[added.length - 1], end: '' }];
      lines.splice(at, 0, ...added);
    }
  }
  return joinLines(lines);
}

/** The blocks' text once the edits of both sides are made. */
function expectedKeys(keys: readonly string[], edits: readonly Edit[]): string[] {
  const out: string[] = [];
  for (let i = 0; i <= keys.length; i++) {
    for (const edit of edits) if (edit.kind === 'insert' && edit.at === i) out.push(`${edit.word}.`);
    if (i === keys.length) break;
    const edit = edits.find((e) => e.kind !== 'insert' && e.block === i);
    if (!edit) out.push(keys[i]);
    else if (edit.kind === 'change') out.push(keys[i].replace(/\n|$/, ` ${edit.word}$&`));
  }
  return out;
}

/**
 * Up to three edits a side, each on blocks of its own with a block between them; a side's blocks
 * are not the other's, unless `clash` makes both touch one.
 */
function sides(r: SeededRandom, keys: readonly string[], seed: number): { ours: Edit[]; theirs: Edit[]; clash: boolean } {
  const n = keys.length;
  // A clash is made on blocks of one text only: on one of several alike, a diff may as well take its twin.
  const unique = keys.map((key) => keys.indexOf(key) === keys.lastIndexOf(key));
  const taken = [new Set<number>(), new Set<number>()];
  const positions = new Set<number>();
  let words = 0;
  const word = (side: number) => `Word${side ? 'theirs' : 'ours'}${seed}x${words++}`;
  // Blocks a side deleted may meet: the other side may still add between them.
  const deleted = [new Set<number>(), new Set<number>()];
  // Both sides deleting one each of blocks alike side by side is one deletion to the join, as both deleting one would be.
  const twinDeleted = (side: number, b: number) =>
    [...deleted[1 - side]].some((d) => keys.slice(Math.min(b, d), Math.max(b, d) + 1).every((key) => key === keys[b]));
  const free = (side: number, blocks: number[], deleting = false) =>
    blocks.every(
      (b) =>
        b >= 0 &&
        b < n &&
        !(deleting && twinDeleted(side, b)) &&
        !taken[1 - side].has(b) &&
        !taken[side].has(b) &&
        ![b - 1, b + 1].some((x) => taken[side].has(x) && !(deleting && deleted[side].has(x))),
    );
  const take = (side: number, blocks: number[]) => blocks.forEach((b) => taken[side].add(b));
  const edits: Edit[][] = [[], []];
  let clash = false;
  if (n > 0 && r.next() < 0.3) {
    clash = true;
    const at = r.int(n + 1);
    const block = Math.min(at, n - 1);
    const kind = r.int(3);
    if (kind === 2 || !unique[block]) {
      edits[0].push({ kind: 'insert', at, word: word(0) });
      edits[1].push({ kind: 'insert', at, word: word(1) });
      positions.add(at);
      take(0, [at - 1, at].filter((b) => b >= 0 && b < n));
      take(1, [at - 1, at].filter((b) => b >= 0 && b < n));
    } else {
      edits[0].push({ kind: 'change', block, word: word(0) });
      edits[1].push({ kind: kind === 0 ? 'change' : 'delete', block, word: word(1) });
      take(0, [block]);
      take(1, [block]);
    }
  }
  for (const side of [0, 1]) {
    for (let tries = 0, made = 0; tries < 20 && made < 1 + r.int(3); tries++) {
      const kind = r.pick(['change', 'delete', 'insert'] as const);
      if (kind === 'insert') {
        const at = r.int(n + 1);
        const near = [at - 1, at].filter((b) => b >= 0 && b < n);
        if (positions.has(at) || !near.every((b) => ![b - 1, b, b + 1].some((x) => taken[side].has(x)))) continue;
        positions.add(at);
        take(side, near);
        edits[side].push({ kind, at, word: word(side) });
      } else {
        const block = r.int(n);
        if (!free(side, [block], kind === 'delete')) continue;
        take(side, [block]);
        if (kind === 'delete') deleted[side].add(block);
        edits[side].push({ kind, block, word: word(side) });
      }
      made += 1;
    }
  }
  return { ours: edits[0], theirs: edits[1], clash };
}

describe('joins of random edits on both sides', () => {
  it.each(fixtures)('$name', ({ body }) => {
    const cut = cutBody(body);
    const keys = keysOf(cut);
    const unique = keys.map((key) => keys.indexOf(key) === keys.lastIndexOf(key));
    let checked = 0;
    for (let seed = 1; seed <= SEEDS; seed++) {
      const r = seededRandom((seed + SEED_OFFSET) * 7919 + body.length);
      const { ours: ourEdits, theirs: theirEdits, clash } = sides(r, keys, seed);
      const ours = edited(cut, ourEdits);
      let theirs = edited(cut, theirEdits);
      const crlf = r.next() < 0.25;
      if (crlf) theirs = theirs.replace(/\r?\n/g, '\r\n');
      const mark = r.next() < 0.125;
      if (mark) theirs = `\uFEFF${theirs}`;
      const label = `seed ${seed}, ours ${JSON.stringify(ourEdits)}, theirs ${JSON.stringify(theirEdits)}${crlf ? ', CR LF' : ''}${mark ? ', a byte-order mark' : ''}`;
      // A version is cut as it would be read whole.
      for (const side of [ours, theirs.replace(/^\uFEFF/, '')]) expect(cutAlong(cut, side).starts, label).toEqual(cutBody(side).starts);
      // An edit that changed how the blocks around it read says nothing of the join: the case is left out.
      if (keysOf(cutBody(ours)).join('\0') !== expectedKeys(keys, ourEdits).join('\0')) continue;
      if (keysOf(cutBody(theirs.replace(/^\uFEFF/, ''))).join('\0') !== expectedKeys(keys, theirEdits).join('\0')) continue;
      checked += 1;
      const join = mergeBodies(body, ours, theirs);
      const expected = expectedKeys(keys, [...ourEdits, ...theirEdits]);
      // Where an edit was made to one of several blocks alike, the join may take it for its twin: every block is there as often as it must be.
      const alike = [...ourEdits, ...theirEdits].some((edit) => (edit.kind === 'insert' ? [edit.at - 1, edit.at] : [edit.block]).some((b) => b >= 0 && b < keys.length && !unique[b]));
      const sameBlocks = (text: string) => expect([...keysOf(cutBody(text.replace(/^\uFEFF/, '')))].sort(), label).toEqual([...expected].sort());
      if (clash) {
        // Among blocks alike, the other side's change may be taken as one at another of them, and then there is no clash.
        if (alike && join !== null) sameBlocks(join);
        else expect(join, label).toBeNull();
        continue;
      }
      expect(join, label).not.toBeNull();
      expect(join!.startsWith('\uFEFF'), label).toBe(mark);
      const joined = cutBody(join!.replace(/^\uFEFF/, ''));
      if (alike) sameBlocks(join!);
      else expect(keysOf(joined), label).toEqual(expected);
      // The file's last line end as the file has it.
      if (joined.starts.length > 0) expect(/[\r\n]$/.test(join!), label).toBe(/[\r\n]$/.test(theirs));
      // Every line with the file's line end: the blocks it has byte for byte, the user's with its line ends
      // (a file left with one line has none to give).
      const otherEnds = /[\r\n]/.test(theirs) ? joined.lines.filter((line) => line.end !== '' && line.end !== (crlf ? '\r\n' : '\n')) : [];
      expect(otherEnds, label).toEqual([]);
    }
    // Most cases say something.
    expect(checked).toBeGreaterThan(SEEDS / 2);
  });
});
