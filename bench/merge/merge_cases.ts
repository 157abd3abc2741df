// The joins a save makes after another program changed the note, timed in the JavaScript engine
// the page runs on, each against a plain scan of the same three texts (their lines split and
// compared from both ends: the least any join of them must do), measured in the same run. The
// page reads the base of a join when it is idle after it read or wrote the note: the join is
// timed so, and from nothing beside it.
import { mergeBodies, prepareJoin } from '../../ui/src/note/blockMerge';
import { listNote, logNote, proseNote } from '../../ui/src/test-support/largeNotes.js';

declare const print: (line: string) => void;
declare const preciseTime: () => number;

const now = () => preciseTime() * 1000;
const rounds = Number((globalThis as { ROUNDS?: number }).ROUNDS ?? 15);

function onePerLine(paragraphs: number): string {
  const lines: string[] = [];
  for (let i = 0; i < paragraphs; i++) lines.push(`Paragraph ${i} of the note.`);
  return `${lines.join('\n\n')}\n`;
}

/** Splits the three texts into lines and finds where each version stops matching the base from either end. */
function scan(base: string, ours: string, theirs: string): number {
  const b = base.split(/\r\n|\r|\n/);
  let found = 0;
  for (const side of [ours.split(/\r\n|\r|\n/), theirs.split(/\r\n|\r|\n/)]) {
    let head = 0;
    while (head < b.length && head < side.length && b[head] === side[head]) head++;
    let tail = 0;
    while (tail < b.length - head && tail < side.length - head && b[b.length - 1 - tail] === side[side.length - 1 - tail]) tail++;
    found += head + tail;
  }
  return found;
}

function median(times: number[]): number {
  const sorted = [...times].sort((x, y) => x - y);
  return sorted[Math.floor(sorted.length / 2)];
}

function time(run: () => unknown): number {
  run();
  const times: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const start = now();
    run();
    times.push(now() - start);
  }
  return median(times);
}

interface Case {
  name: string;
  base: string;
  ours: string;
  theirs: string;
  /** The most the join may take, in milliseconds, where one is set. */
  bound?: number;
}

const at = (text: string, from: string, to: string) => text.replace(from, to);
const bothEnds = (name: string, base: string, first: string, last: string, bound?: number): Case => ({
  name,
  base,
  ours: at(base, first, `${first} ours,`),
  theirs: base.slice(0, base.lastIndexOf(last)) + `${last} theirs,` + base.slice(base.lastIndexOf(last) + last.length),
  bound,
});

const log = `# Nightly log\n\n${logNote(16000)}\nRead it each morning.\n`;
const appended = Array.from({ length: 200 }, (_, i) => `2026-12-17 05:${String(i % 60).padStart(2, '0')}:00 INFO [w${i % 16}] GET /api/v1/items/${16000 + i} 200 in 5 ms`).join('\n');
const cases: Case[] = [
  bothEnds('1,000 one-line paragraphs, edited at both ends', onePerLine(1000), 'Paragraph 0 ', 'Paragraph 999 '),
  bothEnds('1,500 one-line paragraphs, edited at both ends', onePerLine(1500), 'Paragraph 0 ', 'Paragraph 1499 '),
  bothEnds('2,000 one-line paragraphs, edited at both ends', onePerLine(2000), 'Paragraph 0 ', 'Paragraph 1999 ', 20),
  bothEnds('2,000 paragraphs of prose (190 KB), edited at both ends', proseNote(2000), 'Step 0:', 'Step 1999:', 20),
  bothEnds('5,000 list items, edited at both ends', listNote(5000), 'item 0:', 'item 4999:'),
  {
    name: '2,000 one-line paragraphs, one deleted on each side next to each other',
    base: onePerLine(2000),
    ours: at(onePerLine(2000), 'Paragraph 1000 of the note.\n\n', ''),
    theirs: at(onePerLine(2000), 'Paragraph 1001 of the note.\n\n', ''),
  },
  {
    name: '2,000 one-line paragraphs turned to CR LF outside, one edited by the user',
    base: onePerLine(2000),
    ours: at(onePerLine(2000), 'Paragraph 1000 ', 'Paragraph 1000 ours '),
    theirs: onePerLine(2000).replace(/\n/g, '\r\n'),
  },
  {
    name: 'a 1 MB log appended to outside, its heading edited by the user',
    base: log,
    ours: at(log, '# Nightly log', '# Nightly log, ours'),
    theirs: at(log, '\n```\n\nRead', `\n${appended}\n\`\`\`\n\nRead`),
  },
];

let failed = false;
for (const c of cases) {
  if (mergeBodies(c.base, c.ours, c.theirs) === null) {
    print(`${c.name}: no join (a copy)`);
    failed = true;
    continue;
  }
  const floor = time(() => scan(c.base, c.ours, c.theirs));
  const cold = time(() => mergeBodies(c.base, c.ours, c.theirs));
  const prepared = prepareJoin(c.base);
  const join = time(() => mergeBodies(c.base, c.ours, c.theirs, prepared));
  const bound = c.bound === undefined ? '' : `; bound ${c.bound} ms: ${join <= c.bound ? 'met' : 'NOT MET'}`;
  if (c.bound !== undefined && join > c.bound) failed = true;
  print(
    `${c.name}: join ${join.toFixed(2)} ms, scan ${floor.toFixed(2)} ms, ratio ${(join / floor).toFixed(1)}x${bound}; ` +
      `with the base read in it ${cold.toFixed(2)} ms, ratio ${(cold / floor).toFixed(1)}x`,
  );
}
if (failed) print('FAILED');
