// Seeded sequences of real keys and clicks in the real window over small notes: each note is
// saved with Ctrl+S and opened again in a fresh program. The note must open to the document the
// editor held before the save, the blocks no key touched must keep their lines, and Tab must
// leave the focus in the editor. KEYS_SEQUENCES sets how many sequences run (default 36),
// KEYS_SEED the seed (default 1); a failure names the seed and the sequence, with its keys.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterEach, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { activateWindow, pagePointsInWindow, programWindow, startSession, startSessionWithNotes, waitFor, xdotool } from '../harness.mjs';

const SEQUENCES = Number(process.env.KEYS_SEQUENCES ?? 36);
const SEED = Number(process.env.KEYS_SEED ?? 1);

const textOf = (block) => (Array.isArray(block) ? block[0] : block);
const nodesOf = (block) => (Array.isArray(block) ? block[1] : 1);

const FRONT = (title) => `---\nid: ${title}\ntitle: ${title}\nverified: false\nfavorite: false\ncreated: 2026-01-01T00:00:00.000Z\nupdated: 2026-01-01T00:00:00.000Z\n---\n`;

// Each note as its top-level blocks, each of which the editor opens as one node, or as [block, nodes].
const NOTES = [
  { name: 'heading-code', blocks: ['## Title', '```\na\n  b\n```', 'After the code.'] },
  { name: 'raw-html', blocks: ["<p align='center'>\nfirst line\n<br>\nZed line\n</p>", 'Under the HTML.'] },
  { name: 'only-item', blocks: ['- only item', 'Text after.'] },
  { name: 'code-tab', blocks: ['Para.', '```sh\nmake all\n  make install\n```', 'End.'] },
  { name: 'list-items', blocks: ['Intro words here.', '- first item\n- second item\n  - nested one', 'Last line.'] },
  { name: 'marks', blocks: ['Some *emphasis* and **strong** text.', '### Small heading', 'A [link](https://example.com/a) inside.'] },
  // Structural edits: lists on both sides of a paragraph, a loose numbered list, two blanks after bold,
  // an image between paragraphs, a pipe table.
  { name: 'two-lists', blocks: ['- a1\n- b1', 'Para', '- c1\n- d1', 'end'] },
  { name: 'loose-ordered', blocks: ['1. one __b__\n\n2. two\n\n3. three __c__\n\n4. four'] },
  { name: 'two-blanks', blocks: ['one', 'two **x**,  and three'] },
  // The editor puts an empty paragraph before an image that follows a paragraph.
  { name: 'image', blocks: ['A para', ['![alt](http://x.invalid/a.png)', 2], 'B para'] },
  { name: 'table', blocks: ['| a | b |\n| --- | --- |\n| one | two |\n| three | four |', 'Below.'] },
];

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const OPS = ['click', 'click', 'arrows', 'homeEnd', 'type', 'type', 'enter', 'backspace', 'delete', 'select', 'bold', 'italic', 'tab', 'shiftTab', 'undo', 'redo'];

/** The sequences: which note, and the ops with the draws each takes. */
function plan() {
  const rnd = mulberry32(SEED);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  return Array.from({ length: SEQUENCES }, (_, i) => {
    const note = NOTES[i % NOTES.length];
    const ops = [{ op: 'click', a: rnd(), b: rnd() }];
    const n = 2 + Math.floor(rnd() * 5);
    for (let k = 0; k < n; k++) ops.push({ op: pick(OPS), a: rnd(), b: rnd() });
    return { i, note, file: `s${String(i).padStart(2, '0')}-${note.name}.md`, ops };
  });
}

// The editor's document as the comparison sees it: each text block with where it stands (the
// types and indexes of the nodes above it), its text, and its marked runs; what the note format
// cannot hold is left out: blanks at a block's edges, at a mark's inner edges and beside a line
// break, and the no-break space an empty paragraph opens with.
const READ_DOC = `
  const ed = document.querySelector('.editor-surface').editor;
  const out = [];
  const walk = (node, where) => node.forEach((child, _, i) => {
    const a = child.attrs;
    const at = where + '/' + child.type.name + i + (a.level ? '#' + a.level : '') + (child.type.name === 'orderedList' ? '@' + a.start : '') + (a.checked === undefined ? '' : a.checked ? '[x]' : '[ ]');
    if (child.isTextblock) {
      const code = child.type.spec.code;
      let text = '';
      const runs = [];
      child.forEach((n) => {
        const t = n.isText ? n.text : '<' + n.type.name + '>';
        text += t;
        const marks = n.marks.map((m) => m.type.name + (m.attrs.href ? '=' + m.attrs.href : '')).sort().join(',');
        if (marks && t.trim()) runs.push(marks + ':' + t.trim());
      });
      // Blanks at the end of code read alike, as the save's own check reads them; outside code,
      // blanks beside a line break show nothing.
      if (code) text = text.replace(/\\s+$/, '');
      else text = text === '\\u00a0' ? '' : text.replace(/\\s*<hardBreak>\\s*/g, '<hardBreak>').trim();
      out.push(at + ' ' + JSON.stringify(text) + (runs.length ? ' ' + runs.join(' | ') : ''));
    } else if (child.isLeaf) {
      out.push(at + (a.src ? ' ' + a.src : ''));
    } else {
      walk(child, at);
    }
  });
  walk(ed.state.doc, '');
  // An empty paragraph last is none: the editor puts one there after a note's last code block.
  while (out.length && out[out.length - 1].startsWith('/paragraph') && out[out.length - 1].endsWith(' ""')) out.pop();
  return out;`;

// Which top-level blocks of the note as opened a step changed: the steps' ranges mapped back.
const INSTRUMENT = `
  const ed = document.querySelector('.editor-surface').editor;
  const K = window.__keys = { orig: ed.state.doc, maps: [], touched: [], seen: 0 };
  // A range of the document now, in the document as opened.
  const back = (a, b) => {
    let x = a, y = b;
    for (let k = K.maps.length - 1; k >= 0; k--) { const inv = K.maps[k].invert(); x = inv.map(x, -1); y = inv.map(y, 1); }
    return [x, y];
  };
  ed.on('transaction', ({ transaction: tr }) => {
    if (window.__keys !== K || !tr.docChanged) return;
    tr.steps.forEach((step) => {
      step.getMap().forEach((a, b) => K.touched.push(back(a, b)));
      if (typeof step.from === 'number') K.touched.push(back(step.from, step.to));
      K.maps.push(step.getMap());
    });
  });
  if (!window.__keysHeard) {
    window.__keysHeard = true;
    window.addEventListener('keydown', () => { if (window.__keys) window.__keys.seen += 1; }, true);
  }
  return true;`;

const TOUCHED = `
  const K = window.__keys;
  const hit = [];
  K.orig.forEach((node, offset, i) => {
    const end = offset + node.nodeSize;
    if (K.touched.some(([x, y]) => x <= end && y >= offset)) hit.push(i);
  });
  return { hit, count: K.orig.childCount, last: K.orig.lastChild?.type.name, lastEmpty: K.orig.lastChild?.content.size === 0 };`;

let session;
afterEach(async () => { await session?.close(); session = undefined; });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function openNote(s, file) {
  const js = (code, ...args) => s.driver.executeScript(code, ...args);
  await js('const e = document.querySelector(".editor-surface"); if (e) e.dataset.previous = "1";');
  const row = await waitFor(async () => (await s.driver.findElements(By.css(`.file-tree-item[data-path="${file}"]`)))[0], { what: file });
  await js('arguments[0].scrollIntoView({ block: "center" })', row);
  await row.click();
  await waitFor(() => js('const e = document.querySelector(".editor-surface:not([data-previous])"); return !!(e && e.editor)'), { timeoutMs: 20000, what: `the editor of ${file}` });
}

/** Runs one sequence's ops with real input; answers what the test tells on failure. */
async function runOps(s, win, toWin, ops, log) {
  const js = (code, ...args) => s.driver.executeScript(code, ...args);
  const keys = async (count, ...args) => {
    const before = await js('return window.__keys.seen');
    xdotool(...args);
    await waitFor(async () => (await js('return window.__keys.seen')) >= before + count, { timeoutMs: 8000, what: `the keys ${args.join(' ')}` });
  };
  const press = (key, n = 1) => keys(n, 'key', '--delay', '30', ...Array(n).fill(key));
  const focusState = () => js('const ed = document.querySelector(".editor-surface").editor; return document.activeElement === ed.view.dom;');
  let word = 0;
  for (const { op, a, b } of ops) {
    log.push(op);
    switch (op) {
      case 'click': {
        const point = await js(`
          const blocks = [...document.querySelectorAll('.editor-surface p, .editor-surface h1, .editor-surface h2, .editor-surface h3, .editor-surface pre, .editor-surface td')].filter((e) => e.textContent.trim());
          const el = blocks[Math.floor(arguments[0] * blocks.length)];
          const range = document.createRange();
          range.selectNodeContents(el);
          const rects = [...range.getClientRects()].filter((r) => r.width > 4 && r.height > 4);
          if (!rects.length) return null;
          const r = rects[Math.floor(arguments[1] * rects.length)];
          const x = r.left + 2 + arguments[1] * (r.width - 4);
          const hit = document.elementFromPoint(x, r.top + r.height / 2);
          return hit && hit.closest('.editor-surface') && !hit.closest('a, img, [contenteditable=false]') ? [x, r.top + r.height / 2] : null;`, a, b);
        if (!point) break;
        xdotool('mousemove', '--window', win, ...toWin(point));
        xdotool('click', '1');
        await waitFor(() => focusState(), { what: 'the editor focused by the click' });
        await sleep(150);
        break;
      }
      case 'arrows': await press(['Left', 'Right', 'Up', 'Down'][Math.floor(a * 4)], 1 + Math.floor(b * 4)); break;
      case 'homeEnd': await press(a < 0.5 ? 'Home' : 'End'); break;
      case 'type': {
        const text = `${a < 0.3 ? ' ' : ''}kw${word++}${b < 0.3 ? ' ' : ''}`;
        log.push(JSON.stringify(text));
        await keys(text.length, 'type', '--delay', '30', '--', text);
        break;
      }
      case 'enter': await press('Return'); break;
      case 'backspace': await press('BackSpace'); break;
      case 'delete': await press('Delete'); break;
      case 'select': {
        const key = ['shift+Left', 'shift+Right', 'shift+Up', 'shift+Down'][Math.floor(a * 4)];
        await press(key, 1 + Math.floor(b * 5));
        if (b < 0.5) await press(b < 0.25 ? 'Delete' : 'BackSpace');
        break;
      }
      case 'bold': case 'italic':
        await press('shift+Left', 1 + Math.floor(a * 4));
        await press(op === 'bold' ? 'ctrl+b' : 'ctrl+i');
        break;
      case 'tab': case 'shiftTab':
        await press(op === 'tab' ? 'Tab' : 'shift+Tab');
        assert.ok(await focusState(), `the focus stays in the editor after ${op}`);
        break;
      case 'undo': await press('ctrl+z'); break;
      case 'redo': await press('ctrl+shift+z'); break;
      default: throw new Error(`op ${op}`);
    }
  }
}

/** The lines of `text` include the lines of `block` in a row, at or after line `from`: where they end, or -1. */
function findLines(lines, block, from) {
  const want = block.split('\n');
  for (let i = from; i + want.length <= lines.length; i++) {
    if (want.every((line, k) => lines[i + k] === line)) return i + want.length;
  }
  return -1;
}

test(`seeded key sequences (seed ${SEED}, ${SEQUENCES}): saved notes open as the editor showed them, untouched blocks keep their lines`, { timeout: 15 * 60 * 1000 }, async () => {
  const sequences = plan();
  const notes = Object.fromEntries(sequences.map((s) => [s.file, FRONT(s.file.replace(/\.md$/, '')) + s.note.blocks.map(textOf).join('\n\n') + '\n']));
  session = await startSessionWithNotes(notes);
  const win = programWindow({ visible: true });
  await activateWindow(win);
  const toWin = await pagePointsInWindow(session.driver, win);
  const js = (code) => session.driver.executeScript(code);
  const results = [];
  for (const sequence of sequences) {
    const log = [];
    const where = () => `seed ${SEED}, sequence ${sequence.i} (${sequence.file}): ${log.join(' ')}`;
    await openNote(session, sequence.file);
    await js(INSTRUMENT);
    const opened = await js(TOUCHED);
    const nodes = sequence.note.blocks.reduce((sum, block) => sum + nodesOf(block), 0);
    const trailing = opened.last === 'paragraph' && opened.lastEmpty && opened.count === nodes + 1;
    assert.ok(opened.count === nodes || trailing, `${sequence.file} opens to the nodes its blocks say`);
    try {
      await runOps(session, win, toWin, sequence.ops, log);
    } catch (error) {
      error.message = `${where()}\n${error.message}`;
      throw error;
    }
    await sleep(300);
    const shown = await js(READ_DOC);
    const { hit } = await js(TOUCHED);
    const file = path.join(session.notesDir, sequence.file);
    const before = fs.readFileSync(file, 'utf8');
    xdotool('key', 'ctrl+s');
    await waitFor(() => fs.readFileSync(file, 'utf8') !== before, { timeoutMs: 10000, what: `the save of ${sequence.file} (${where()})` });
    results.push({ sequence, shown, hit, where: where() });
  }
  // Copied before the first program goes, with its home.
  const saved = fs.mkdtempSync(path.join(os.tmpdir(), 'vardik-keys-'));
  fs.cpSync(session.workspace, saved, { recursive: true });
  await session.close();
  session = await startSession({ beforeStart: (home) => fs.cpSync(saved, path.join(home, 'vardik-workspace'), { recursive: true }) });
  fs.rmSync(saved, { recursive: true, force: true });
  await waitFor(() => session.driver.executeScript('return document.querySelector(".file-tree-item") !== null'), { timeoutMs: 20000, what: 'the tree' });

  const faults = [];
  for (const { sequence, shown, hit, where } of results) {
    await openNote(session, sequence.file);
    await sleep(200);
    const reopened = await js(READ_DOC);
    const text = fs.readFileSync(path.join(session.home, 'vardik-workspace', 'notes', sequence.file), 'utf8');
    const body = text.slice(text.indexOf('\n---\n') + 5).split('\n');
    try {
      assert.deepEqual(reopened, shown, 'the note opens to the document the editor showed');
      let from = 0;
      let node = 0;
      sequence.note.blocks.forEach((block, i) => {
        const first = node;
        node += nodesOf(block);
        if (hit.some((n) => n >= first && n < node)) return;
        const end = findLines(body, textOf(block), from);
        assert.ok(end >= 0, `the untouched block ${i} keeps its lines:\n${textOf(block)}\n--- saved ---\n${body.join('\n')}`);
        from = end;
      });
    } catch (error) {
      faults.push(`${where}\n${error.message}`);
    }
  }
  assert.deepEqual(faults, [], `${faults.length} of ${results.length} sequences`);
});
