// Other programs write the open note within 100 ms of a Ctrl+S, in the real window: one in
// place, one as a second copy of the program does (its own save against the digest it read).
// Whatever the order, every word either side wrote is in a file at the end (the note or a
// conflict copy), and the window shows the file. Rounds: SAVE_RACE_ROUNDS (3); the seed,
// SAVE_RACE_SEED, is random unless given and is printed with a failure.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { repoRoot, startSessionWithNotes, typeAtBlockEnd, waitFor } from '../harness.mjs';

const ROUNDS = Number(process.env.SAVE_RACE_ROUNDS ?? 3);
const SEED = Number(process.env.SAVE_RACE_SEED ?? Math.floor(Math.random() * 2 ** 31));
const PARAGRAPHS = 8;
const NOTE = 'ops/deploy.md';
const CHANGED = 'The note was changed on disk since it was last read';
const BLOCK = '---\nid: r1\ntitle: deploy\nverified: false\nfavorite: false\ncreated: 2026-01-01T00:00:00.000Z\nupdated: 2026-01-01T00:00:00.000Z\n---\n';
const BODY = Array.from({ length: PARAGRAPHS }, (_, k) => `P${k}: paragraph ${k}.`).join('\n\n') + '\n';

let session;
let other;
before(async () => {
  session = await startSessionWithNotes({ [NOTE]: BLOCK + BODY });
  other = startOtherProgram();
});
after(async () => {
  other?.close();
  await session?.close();
});

// A small seeded generator (mulberry32): the same seed, the same rounds.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}

const script = (code, ...args) => session.driver.executeScript(code, ...args);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const folder = () => path.join(session.notesDir, 'ops');
const noteFile = () => path.join(session.notesDir, NOTE);
const words = (text) => new Set(text.match(/\b[ot]\d+[ab]?\b/g) ?? []);

/** The text with `word` at the end of the line that starts with `P<k>:` (or a line of its own). */
function withWord(text, k, word) {
  const lines = text.split('\n');
  const at = lines.findIndex((line) => line.startsWith(`P${k}:`));
  if (at < 0) return `${text}\n${word}\n`;
  lines[at] += ` ${word}`;
  return lines.join('\n');
}

/** A second copy of the program on the same workspace, through its command line. */
function startOtherProgram() {
  const child = spawn(path.join(repoRoot, 'build', 'vardik-invoke'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = [];
  readline.createInterface({ input: child.stdout }).on('line', (line) => waiting.shift()(JSON.parse(line)));
  const call = (cmd, args) =>
    new Promise((resolve) => {
      waiting.push(resolve);
      child.stdin.write(`${JSON.stringify({ cmd, args: { workspacePath: session.workspace, filePath: NOTE, ...args } })}\n`);
    });
  return {
    // Read, add the word, save against the digest of what was read; again where it changed.
    async addWord(k, word) {
      for (;;) {
        const read = await call('read_note', {});
        assert.ok(read.ok, JSON.stringify(read));
        if (words(read.value.raw).has(word)) return;
        const expectedHash = createHash('sha256').update(read.value.raw).digest('hex');
        const saved = await call('save_note', { content: withWord(read.value.raw, k, word), expectedHash });
        if (!saved.ok) assert.equal(saved.error, CHANGED);
      }
    },
    close: () => child.stdin.end(),
  };
}

/** A program that edits the file in place: it reads through its descriptor and writes back
 * over it, until the word is in the file at the note's path (its write may have gone into the
 * file a save had just replaced). */
function addWordInPlace(k, word) {
  while (!words(fs.readFileSync(noteFile(), 'utf8')).has(word)) {
    const fd = fs.openSync(noteFile(), 'r+');
    try {
      const text = fs.readFileSync(fd, 'utf8');
      fs.writeSync(fd, withWord(text, k, word), 0);
    } finally {
      fs.closeSync(fd);
    }
  }
}

/** Every file of the note: the note and its conflict copies. */
function noteFiles() {
  return fs.readdirSync(folder()).filter((name) => name === 'deploy.md' || name.startsWith('deploy (conflict '));
}

async function openNote() {
  const active = await script('return document.querySelector(".file-tree-item.active")?.dataset.path ?? null');
  if (active === NOTE) return;
  const row = async () => (await session.driver.findElements(By.css(`.file-tree-item[data-path="${NOTE}"]`)))[0];
  if (!(await row())) await (await session.driver.findElement(By.css('.file-tree-item[data-path="ops"]'))).click();
  await (await waitFor(row, { what: 'the row of the note' })).click();
  await waitFor(() => script('return document.querySelector(".file-tree-item.active")?.dataset.path === arguments[0] && !!document.querySelector(".editor-surface")?.editor', NOTE), { what: 'the note open' });
  await sleep(400);
}

/** Real keys at the end of the paragraph that starts with `P<k>:`. */
const typeAt = (k, keys) => typeAtBlockEnd(session.driver, `P${k}:`, keys, { atStart: true });

test('outside writes within 100 ms of Ctrl+S: every word is in a file and the window shows the file', async () => {
  const next = random(SEED);
  const pick = (n) => Math.floor(next() * n);
  const written = new Set();
  const rounds = [];
  try {
    for (let r = 0; r < ROUNDS; r += 1) {
      await openNote();
      const ours = pick(PARAGRAPHS);
      // Two paragraphs away at least: a change beside the user's is a conflict of its own.
      const far = [...Array(PARAGRAPHS).keys()].filter((k) => Math.abs(k - ours) >= 2);
      const writes = ['a', 'b'].map((suffix) => ({
        word: `t${r}${suffix}`,
        k: far[pick(far.length)],
        how: next() < 0.5 ? 'in place' : 'by the other program',
        delay: pick(101),
      }));
      const typed = next() < 0.8;
      rounds.push({ round: r, typed, ours, writes });

      if (typed) {
        await typeAt(ours, ` o${r}`);
        written.add(`o${r}`);
      }
      await session.driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
      await Promise.all(
        writes.map(async ({ word, k, how, delay }) => {
          await sleep(delay);
          if (how === 'in place') addWordInPlace(k, word);
          else await other.addWord(k, word);
          written.add(word);
        }),
      );

      // Settled: every word so far in one of the note's files, and the open file as the window shows it.
      await waitFor(
        async () => {
          const inFiles = new Set(noteFiles().flatMap((name) => [...words(fs.readFileSync(path.join(folder(), name), 'utf8'))]));
          if (![...written].every((word) => inFiles.has(word))) return false;
          const open = await script('return document.querySelector(".file-tree-item.active")?.dataset.path ?? null');
          if (!open?.startsWith('ops/')) return false;
          const shown = words(await script('return [...document.querySelectorAll(".editor-surface > *")].map((b) => b.textContent).join("\\n")'));
          const file = words(fs.readFileSync(path.join(session.notesDir, open), 'utf8'));
          return shown.size === file.size && [...file].every((word) => shown.has(word));
        },
        { timeoutMs: 15000, what: `round ${r}: every word in a file, and the window showing its file` },
      );
    }
    // The saves' temporary files are all gone.
    assert.deepEqual(fs.readdirSync(folder()).filter((name) => name.startsWith('.')), []);
  } catch (error) {
    error.message += `\nseed ${SEED} (SAVE_RACE_SEED=${SEED}); rounds: ${JSON.stringify(rounds)}\nfiles: ${JSON.stringify(
      Object.fromEntries(noteFiles().map((name) => [name, fs.readFileSync(path.join(folder(), name), 'utf8')])),
    )}`;
    throw error;
  }
});
