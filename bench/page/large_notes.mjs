// Large notes in the real window (the automation build, watched through WebKitWebDriver):
// opening, typing at the end, saving, and finding. Every time is taken inside the page, from
// the event (a click, a key) to an animation frame, and compared with a reference measured in
// the same page and run:
//   opening      click on the note's row until the frame after its last line is laid out,
//                against the editor's floor: the same HTML in a bare ProseMirror view of the
//                same schema, laid out, to the next frame (printed beside it: the web view's
//                own floor, the same HTML as innerHTML, laid out);
//   typing       keys at the top, in the middle and at the end of the note, key down until the
//                next frame, against the small note's keys; in a copy of the log, selections of
//                1,000 lines deleted and typed over, and those changes undone;
//   saving       one key typed, then Ctrl+S until the file on disk holds it (median of three), against the floor
//                of a save checked against the file: save_note of the same file with the digest
//                of what it holds, straight through the command channel from the page (read_note
//                of it is printed beside); and the part of the save spent waiting for that
//                digest (the page's "note checked" measure) against the rest (what the save spent
//                before it sent the text, its "note serialised" measure, is printed beside them);
//   finding      the find bar (find_bar.mjs) in the 1,000 sections, the 1 MB log and the 190 KB
//                prose: typing the query until the count shows, each next and previous, keys
//                typed in the note with the bar open, and replace all, against fixed bounds.
// Usage (under a display with a window manager): node large_notes.mjs [rounds]
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { startSessionWithNotes, waitFor } from '../../tests/e2e/harness.mjs';
import { listNote, logNote, noteFile, proseNote, readmeNote, sectionsNote, smallNote } from '../../ui/src/test-support/largeNotes.js';
import { BARE_VIEW_SETUP } from './bare_view.mjs';
import { FIND_QUERIES, measureFindBar } from './find_bar.mjs';
import { replaceLines, typeAt } from './typing.mjs';

// The driver's client is installed with the end-to-end tests.
const { By, Key } = createRequire(new URL('../../tests/e2e/harness.mjs', import.meta.url))('selenium-webdriver');
const rounds = Number(process.argv[2] ?? 3);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
// A measure the page does not take (an older build) reads n/a.
const ms = (value) => (value == null ? 'n/a' : `${value.toFixed(0)} ms`);

// `last`: text of the note's last block, as the editor shows it.
const NOTES = [
  { name: 'small', file: 'small.md', body: smallNote(), last: 'tar -tzf' },
  { name: 'prose, 2,000 paragraphs', file: 'prose.md', body: proseNote(2000), last: 'Step 1999:', save: true },
  { name: 'prose, 4,000 paragraphs', file: 'prose-double.md', body: proseNote(4000), last: 'Step 3999:', save: true },
  { name: 'list, 5,000 items', file: 'list.md', body: listNote(5000), last: 'item 4999:', save: true },
  { name: '1,000 sections', file: 'sections.md', body: sectionsNote(1000), last: 'svc-999 ' },
  { name: 'log, 16,000 lines', file: 'log.md', body: logNote(16000), last: '/api/v1/items/15999 ', save: true },
  { name: 'README with raw HTML, 100 sections', file: 'readme.md', body: readmeNote(100), last: 'That is all', save: true },
];
// A copy of the log for the selections deleted and typed over, which leave it much shorter.
const LOG_COPY = { name: 'log, 16,000 lines, a copy', file: 'log-copy.md', body: logNote(16000), last: '/api/v1/items/15999 ' };
const PLACES = ['top', 'middle', 'end'];

// How many lines beyond one a save changed, the front matter's time of the save aside: the lines
// between what the two files share at their start and at their end, on either side, blank lines
// written aside (a key typed after a list at the note's end makes a paragraph of its own).
function linesBeyondOne(before, after) {
  const lines = (text) => text.split('\n').filter((line) => !line.startsWith('updated:'));
  const a = lines(before);
  const b = lines(after);
  let head = 0;
  while (head < a.length && head < b.length && a[head] === b[head]) head += 1;
  let tail = 0;
  while (tail < a.length - head && tail < b.length - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail += 1;
  const written = b.slice(head, b.length - tail).filter((line) => line.trim() !== '').length;
  return Math.max(a.length - tail - head, written) - 1;
}

let session;
const script = (code, ...args) => session.driver.executeScript(code, ...args);
const asyncScript = (code, ...args) => session.driver.executeAsyncScript(code, ...args);

// Click on the row until the frame after the last line is laid out in a new editor.
const OPEN = `
  const [row, last, done] = arguments;
  const previous = document.querySelector('.editor-surface');
  if (previous) previous.dataset.previous = '1';
  row.addEventListener('click', () => {
    const start = performance.now();
    const check = () => {
      const surface = document.querySelector('.editor-surface:not([data-previous])');
      const blocks = surface ? [...surface.children].filter((b) => b.textContent.trim() !== '') : [];
      const shown = blocks.length > 0 && blocks[blocks.length - 1].textContent.includes(last)
        && blocks[blocks.length - 1].getBoundingClientRect().height > 0;
      if (shown) requestAnimationFrame(() => done(performance.now() - start));
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  }, { capture: true, once: true });
  row.click();
`;

// The editor's floors, in the page that shows the note, with the open editor's HTML. The editor
// surface is hidden meanwhile and the floor is placed where it is, with the same classes:
//   bare     the HTML parsed by the schema's own parser (whitespace kept, after the same removal
//            of whitespace-only text nodes the editor's loading does) into a ProseMirror view
//            of the same schema with none of the page's plugins, laid out, to the next frame;
//   html     the same HTML as innerHTML of an element, laid out, to the next frame: what the web
//            view alone needs.
// The work starts in a frame's callback, so that the next frame comes after the one that draws
// it, as the opening's last frame does (its check runs in a frame's callback too).
// The ProseMirror classes are the page's own: the view's, the state's and the schema's parser
// (which the schema caches once the editor has parsed with it).
const FLOOR = `
  const [kind, done] = arguments;
${BARE_VIEW_SETUP}  requestAnimationFrame(() => setTimeout(() => requestAnimationFrame(() => {
    const start = performance.now();
    let view = null;
    if (kind === 'bare') {
      const body = new window.DOMParser().parseFromString('<body>' + html + '</body>', 'text/html').body;
      const doc = parser.parse(stripWhitespace(body), { preserveWhitespace: 'full' });
      view = new EditorView({ mount }, { state: EditorState.create({ doc }), attributes });
    } else {
      mount.className = 'ProseMirror ' + classes;
      mount.innerHTML = html;
    }
    const blocks = mount.children;
    blocks[blocks.length - 1].getBoundingClientRect();
    requestAnimationFrame(() => {
      const time = performance.now() - start;
      view?.destroy();
      mount.remove();
      surface.style.display = '';
      requestAnimationFrame(() => done(time));
    });
  }), 50));
`;

async function openNote(note) {
  const row = await session.driver.findElement(By.css(`.file-tree-item[data-path="${note.file}"]`));
  return asyncScript(OPEN, row, note.last);
}

// Keys at each place; the note saved (untimed) after those away from its end, so that the timed
// save after them writes one line.
async function typeInPlaces(note, notesDir) {
  const keys = {};
  for (const where of PLACES) {
    if (where === 'end' && note.save) await saveUntimed(note, notesDir);
    keys[where] = await typeAt(session.driver, where);
  }
  return keys;
}

async function saveUntimed(note, notesDir) {
  const file = path.join(notesDir, note.file);
  const before = fs.readFileSync(file, 'utf8');
  await session.driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  await waitFor(() => fs.readFileSync(file, 'utf8') !== before, { timeoutMs: 30000, what: `${note.file} saved` });
}

// One key, then Ctrl+S, until the file holds the key. Also stamped: when the page sent the save's
// save_note, so that the save splits into the page's part and the command's.
async function saveOnce(note, file) {
  await session.driver.actions().sendKeys('y').perform();
  const before = fs.readFileSync(file, 'utf8');
  await script(`window.__saveAt = null; window.__savePosted = null; window.__saveAnswered = null; window.addEventListener('keydown', function stamp(e) {
    if (e.key !== 's' || !e.ctrlKey) return;
    window.__saveAt = Date.now();
    window.removeEventListener('keydown', stamp, true); }, true);
    const ipc = window.webkit.messageHandlers.ipc;
    if (!window.__postSave) {
      window.__postSave = ipc.postMessage.bind(ipc);
      ipc.postMessage = (message) => {
        const reply = window.__postSave(message);
        if (window.__savePosted === null && message.startsWith('{"cmd":"save_note"')) {
          window.__savePosted = Date.now();
          Promise.resolve(reply).finally(() => { window.__saveAnswered = Date.now(); });
        }
        return reply;
      };
    }`);
  // The file is watched while the driver still types: its answer to the key comes only well
  // after the page has handled the key, and often after the save has written.
  const typing = session.driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  let written = null;
  let text = before;
  for (const deadline = Date.now() + 30000; Date.now() < deadline; await sleep(1)) {
    text = fs.readFileSync(file, 'utf8');
    if (text !== before) {
      written = Date.now();
      if (!text.trimEnd().endsWith('y')) throw new Error(`${note.file}: the key typed before Ctrl+S is not in the file`);
      break;
    }
  }
  await typing;
  if (written === null) throw new Error(`${note.file} was not written`);
  const { pressed, posted, answered } = await script('return { pressed: window.__saveAt, posted: window.__savePosted, answered: window.__saveAnswered }');
  const measure = (name) => script(`const [m] = performance.getEntriesByName('${name}'); return m ? m.duration : null;`);
  const serialised = await measure('vardik: note serialised');
  // Of the digest the write is checked against, what the save still waited for.
  const checked = await measure('vardik: note checked');
  // The key went into the last line: a save that writes more has rewritten what was not edited.
  const beyondEdit = linesBeyondOne(before, text);
  if (beyondEdit > 0) throw new Error(`${note.file}: the save rewrote ${beyondEdit} lines beyond the one typed into`);
  const since = (at) => (at === null ? null : at - pressed);
  return { toDisk: written - pressed, sent: since(posted), answered: since(answered), serialised, checked, text };
}

// A few saves, as one is a noisy figure on a shared machine; medians.
const SAVES = 3;

async function saveToDisk(note, notesDir) {
  const file = path.join(notesDir, note.file);
  const saves = [];
  for (let i = 0; i < SAVES; i += 1) {
    saves.push(await saveOnce(note, file));
    await sleep(300);
  }
  const mid = (key) => median(saves.map((save) => save[key]));
  const { text } = saves[saves.length - 1];
  return { toDisk: mid('toDisk'), sent: mid('sent'), answered: mid('answered'), serialised: mid('serialised'), checked: mid('checked'),
           read: await floor('read_note', note, text), floor: await floor('save_note', note, text) };
}

// The same file through the command channel: what reading or writing it costs without the page's
// work. A write is checked against the digest of what the file holds, as the page's saves are.
const COMMAND_FLOOR = `
  const [cmd, workspacePath, filePath, content, done] = arguments;
  const hex = (digest) => [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
  const digest = cmd === 'save_note' ? crypto.subtle.digest('SHA-256', new TextEncoder().encode(content)).then(hex) : Promise.resolve(null);
  digest.then((expectedHash) => {
    const start = performance.now();
    window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args: { workspacePath, filePath, content, expectedHash } }))
      .then((reply) => { done(JSON.parse(reply).ok ? performance.now() - start : null); }, () => done(null));
  });
`;

async function floor(cmd, note, text) {
  const times = [];
  for (let i = 0; i < 3; i += 1) times.push(await asyncScript(COMMAND_FLOOR, cmd, session.workspace, note.file, text));
  if (times.includes(null)) throw new Error(`${note.file}: ${cmd} failed`);
  return median(times);
}

function line(label, value, reference, target, unit = '×') {
  const ratio = value / reference;
  const met = ratio <= target ? 'met' : 'NOT met';
  console.log(`  ${label}: ${ms(value)} against ${ms(reference)}: ${ratio.toFixed(2)}${unit} (target ${target}${unit}: ${met})`);
  return ratio <= target;
}

async function main() {
  const files = [...NOTES, LOG_COPY].map((note, i) => [note.file, noteFile(`bench-${i}`, note.name, note.body)]);
  session = await startSessionWithNotes(Object.fromEntries(files));
  const results = new Map();
  let allMet = true;
  try {
    const { notesDir } = session;

    for (const note of NOTES) {
      const open = [];
      const bare = [];
      const html = [];
      for (let round = 0; round < rounds; round += 1) {
        open.push(await openNote(note));
        bare.push(await asyncScript(FLOOR, 'bare'));
        html.push(await asyncScript(FLOOR, 'html'));
        // Back to the small note, so the next round opens this one afresh.
        if (note !== NOTES[0]) await openNote(NOTES[0]);
      }
      await openNote(note);
      const placed = await typeInPlaces(note, notesDir);
      const keys = placed.end;
      const saved = note.save ? await saveToDisk(note, notesDir) : null;
      results.set(note, { open: median(open), bare: median(bare), html: median(html), keys, placed, saved });
      const kb = (Buffer.byteLength(note.body) / 1024).toFixed(0);
      console.log(`${note.name} (${kb} KB): open ${open.map(ms).join(', ')}; bare view ${bare.map(ms).join(', ')}; ` +
        `innerHTML ${html.map(ms).join(', ')}; ` +
        PLACES.map((where) => `keys at the ${where} median ${ms(median(placed[where]))}, max ${ms(Math.max(...placed[where]))}`).join('; ') +
        (saved ? `; Ctrl+S to disk ${ms(saved.toDisk)} (save_note sent after ${ms(saved.sent)}: serialised in ${ms(saved.serialised)}, then waited ${ms(saved.checked)} for the check; answered after ${ms(saved.answered)}), read_note alone ${ms(saved.read)}, checked save_note alone ${ms(saved.floor)}` : ''));
    }
    await openNote(LOG_COPY);
    const replaced = await replaceLines(session.driver);
    console.log(`${LOG_COPY.name}: 1,000 lines selected, deleted ${replaced.deleted.map(ms).join(', ')}; typed over ${replaced.typedOver.map(ms).join(', ')}; ` +
      `undone ${replaced.undone.map(ms).join(', ')}`);
    const finds = [];
    for (const [file, shape] of [['sections.md', 'sections'], ['log.md', 'log'], ['prose.md', 'prose']]) {
      const note = NOTES.find((n) => n.file === file);
      const query = FIND_QUERIES[shape];
      const r = await measureFindBar(session, { notePath: file, query });
      finds.push({ note, query, r });
      console.log(`find in ${note.name}: "${query}" to 1/${r.total} ${ms(r.typeToCountMs)}; next ${r.nextMs.map(ms).join(', ')}; ` +
        `previous ${r.previousMs.map(ms).join(', ')}; keys in the middle ${r.middleKeyMs.map(ms).join(', ')}; keys at the end ${r.keyMs.map(ms).join(', ')}; ` +
        `keys after the first match ${r.matchKeyMs.map(ms).join(', ')} (bar closed: ${r.closedMatchKeyMs.map(ms).join(', ')}); ` +
        `replace all ${ms(r.replaceAllMs)}`);
    }

    console.log('\nratios');
    const small = results.get(NOTES[0]);
    const smallKeys = median(small.keys);
    console.log(`  small note: open ${ms(small.open)} (bare view ${ms(small.bare)}, innerHTML ${ms(small.html)}), ` +
      `key median ${ms(smallKeys)}, max ${ms(Math.max(...small.keys))}`);
    for (const note of NOTES.slice(1)) {
      const r = results.get(note);
      allMet = line(`${note.name}: open against the bare view`, r.open, r.bare, 1.5) && allMet;
      console.log(`    (innerHTML of the same HTML, laid out: ${ms(r.html)}; open is ${(r.open / r.html).toFixed(2)}× that, ` +
        `the bare view ${(r.bare / r.html).toFixed(2)}×)`);
      const keyBound = Math.max(50, 3 * smallKeys);
      for (const where of PLACES) {
        const keyMedian = median(r.placed[where]);
        const keyMax = Math.max(...r.placed[where]);
        const keysMet = keyMedian <= keyBound && keyMax <= 100;
        allMet = keysMet && allMet;
        console.log(`  ${note.name}: key at the ${where} median ${ms(keyMedian)} (target ≤ ${ms(keyBound)}), max ${ms(keyMax)} (target ≤ 100 ms): ${keysMet ? 'met' : 'NOT met'}`);
      }
      if (r.saved) {
        allMet = line(`${note.name}: a key, then Ctrl+S to disk, against a checked save_note of the same file`, r.saved.toDisk, r.saved.floor, 3) && allMet;
        // What checking the file for a change made outside adds to the save.
        if (r.saved.checked != null) {
          allMet = line(`${note.name}: the wait for the check, against the rest of the save`, r.saved.checked, r.saved.toDisk - r.saved.checked, 0.1) && allMet;
        }
      }
    }
    const single = results.get(NOTES[1]);
    const double = results.get(NOTES[2]);
    allMet = line('prose 4,000 against 2,000 paragraphs: open', double.open, single.open, 2.3) && allMet;
    const endKeyMax = Math.max(...double.keys);
    const endKeyMet = endKeyMax <= 100;
    allMet = endKeyMet && allMet;
    console.log(`  key → next frame at the end of the prose, 4,000 paragraphs: max of ${double.keys.length} keys ${ms(endKeyMax)} ` +
      `(target ≤ 100 ms: ${endKeyMet ? 'met' : 'NOT met'})`);
    for (const [what, times] of [['deleted', replaced.deleted], ['typed over', replaced.typedOver], ['undone', replaced.undone]]) {
      const met = median(times) <= 50 && Math.max(...times) <= 100;
      allMet = met && allMet;
      console.log(`  ${LOG_COPY.name}: 1,000 selected lines ${what}: median ${ms(median(times))} (target ≤ 50 ms), max ${ms(Math.max(...times))} (target ≤ 100 ms): ${met ? 'met' : 'NOT met'}`);
    }
    for (const { note, query, r } of finds) {
      const bound = (label, value, target) => {
        const met = value <= target;
        allMet = met && allMet;
        return `${label} ${ms(value)} (${(value / target).toFixed(2)} of ≤ ${ms(target)}: ${met ? 'met' : 'NOT met'})`;
      };
      console.log(`  find in ${note.name}, "${query}", ${r.total} matches: ${bound('typed to count', r.typeToCountMs, 1000)}; ` +
        `${bound('next max', Math.max(...r.nextMs), 50)}; ${bound('previous max', Math.max(...r.previousMs), 50)}; ` +
        `${bound('key in the middle median', median(r.middleKeyMs), 50)}; ${bound('max', Math.max(...r.middleKeyMs), 100)}; ` +
        `${bound('key at the end median', median(r.keyMs), 50)}; ${bound('max', Math.max(...r.keyMs), 100)}; ` +
        `${bound('key after the first match median', median(r.matchKeyMs), 50)}; ${bound('max', Math.max(...r.matchKeyMs), 100)}; ` +
        `${bound('replace all', r.replaceAllMs, 1000)}`);
      // Where the matches are, the editor's own cost of a key (the bar closed) is the reference.
      console.log(`    keys after the first match, bar open against closed: median ${ms(median(r.matchKeyMs))} against ` +
        `${ms(median(r.closedMatchKeyMs))}: ${(median(r.matchKeyMs) / median(r.closedMatchKeyMs)).toFixed(2)}×, ` +
        `max ${ms(Math.max(...r.matchKeyMs))} against ${ms(Math.max(...r.closedMatchKeyMs))}`);
    }
  } finally {
    await session.close();
  }
  console.log(allMet ? '\nevery target met' : '\nsome targets NOT met');
}

await main();
