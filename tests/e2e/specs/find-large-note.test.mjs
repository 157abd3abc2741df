// The find bar in a pasted log of 16,000 lines in one code block (about 1 MB): the count shows
// every match, the highlights are ranges in the page's highlight registry (no element of the
// note changes for them), Enter selects the second match, and Replace All leaves none in the
// file Ctrl+S writes.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { startSessionWithNotes, waitFor } from '../harness.mjs';
import { logNote, noteFile } from '../../../ui/src/test-support/largeNotes.js';

const FILE = 'log.md';
const LINES = 16000;
const BODY = logNote(LINES);
const QUERY = 'api/v1/';
const REPLACEMENT = 'api/v2/';

let session;
let driver;
const script = (code, ...args) => driver.executeScript(code, ...args);
const count = () => script('return document.querySelector(".editor-find-count").textContent');
const findInputs = () => driver.findElements(By.css('.editor-find-input'));

beforeEach(async () => {
  session = await startSessionWithNotes({ [FILE]: noteFile('log-1', 'log', BODY) }, { settings: { language: 'en' } });
  ({ driver } = session);
  await (await driver.findElement(By.css(`.file-tree-item[data-path="${FILE}"]`))).click();
  await waitFor(() => script(`const surface = document.querySelector('.editor-surface');
    return !!surface?.editor && surface.textContent.includes(arguments[0]);`, `/api/v1/items/${LINES - 1} `), { timeoutMs: 60000, what: 'the log' });
});
afterEach(async () => { await session?.close(); session = undefined; });

/** Opens the find bar and types the query; answers its two fields once the count shows every match. */
async function find() {
  await driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
  const inputs = await waitFor(async () => {
    const found = await findInputs();
    return found.length === 2 && found;
  }, { what: 'the find bar' });
  await inputs[0].sendKeys(QUERY);
  // Every start of the query finds as many: the count is read once the whole query is in.
  await waitFor(async () => (await inputs[0].getAttribute('value')) === QUERY && (await count()) === `1/${LINES}`,
    { timeoutMs: 30000, what: `1/${LINES}` });
  return inputs;
}

test('typing the query shows the count of every match, painted as ranges beside the note\'s elements', async () => {
  await find();
  // The highlights follow in an effect of their own: ranges over the query's text.
  const painted = await waitFor(() => script(`
    const matches = CSS.highlights.get('editor-find-match');
    const text = (range) => range.startContainer.data.slice(range.startOffset, range.endOffset);
    return matches?.size > 0 && [...matches].every((range) => text(range) === arguments[0]) && {
      matches: matches.size,
      findClasses: document.querySelectorAll('.editor-surface [class*="find"]').length,
      ringsInNote: document.querySelectorAll('.editor-surface .editor-find-ring').length,
    };`, QUERY), { what: 'the highlights of the whole query' });
  // Only the matches near what is shown are painted; no element of the note carries a find class.
  assert.ok(painted.matches < 1000, `${painted.matches} ranges painted`);
  assert.deepEqual([painted.findClasses, painted.ringsInNote], [0, 0]);
  // The active match is marked in a layer of its own beside the note, over the first match.
  const first = 1 + BODY.slice(BODY.indexOf('\n') + 1).indexOf(QUERY);
  await waitFor(() => script(`const layer = document.querySelector(".editor-content > .editor-find-ring-layer");
    return layer?.querySelectorAll(".editor-find-ring").length === 1 && layer.dataset.match === arguments[0]`, `${first}-${first + QUERY.length}`),
  { what: 'the ring of the active match' });
});

test('Enter selects the second match', async () => {
  const [input] = await find();
  await input.sendKeys(Key.ENTER);
  await waitFor(async () => (await count()) === `2/${LINES}`, { what: `2/${LINES}` });
  const selected = await script(`
    const { state } = document.querySelector('.editor-surface').editor;
    const { from, to } = state.selection;
    return { from, to, text: state.doc.textBetween(from, to) };`);
  // Found in the fixture itself: the note is one code block, whose text starts at position 1.
  const code = BODY.slice(BODY.indexOf('\n') + 1, BODY.lastIndexOf('\n```'));
  const second = 1 + code.indexOf(QUERY, code.indexOf(QUERY) + 1);
  assert.deepEqual(selected, { from: second, to: second + QUERY.length, text: QUERY });
});

test('Replace All leaves no match in the file Ctrl+S writes', async () => {
  const [input, replace] = await find();
  await replace.sendKeys(REPLACEMENT, Key.chord(Key.SHIFT, Key.ENTER));
  await waitFor(async () => (await count()) === 'Not found', { timeoutMs: 30000, what: 'nothing left to find' });
  assert.equal(await script(`return CSS.highlights.get('editor-find-match') === undefined
    && document.querySelector('.editor-find-ring-layer')?.dataset.match === undefined`), true);
  await input.sendKeys(Key.ESCAPE);
  await driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  const file = path.join(session.notesDir, FILE);
  const saved = await waitFor(() => {
    const text = fs.readFileSync(file, 'utf8');
    return text.includes(REPLACEMENT) && text;
  }, { timeoutMs: 30000, what: 'the file saved' });
  assert.equal(saved.includes(QUERY), false);
  // The block as it was, each match replaced (the empty paragraph the editor keeps after a
  // closing code block is written after it, as on every save).
  assert.ok(saved.slice(saved.indexOf('```')).startsWith(BODY.replaceAll(QUERY, REPLACEMENT)), saved.slice(0, 400));
});
