// A pasted log of 16,000 lines in one code block (about 1 MB). Keys typed near its top, at either
// side of where the block is shown cut in pieces, and after Down across such a cut land where
// typed and are saved as typed. The find bar: the count shows every match, the highlights are
// ranges in the page's highlight registry (no element of the note changes for them), Enter
// selects the second match, and Replace All leaves none in the file Ctrl+S writes.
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

/** Writes the note with Ctrl+S; answers the file once it differs from `before`. */
async function saved(before) {
  await driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  const file = path.join(session.notesDir, FILE);
  return waitFor(() => {
    const text = fs.readFileSync(file, 'utf8');
    return text !== before && text;
  }, { timeoutMs: 30000, what: 'the file saved' });
}

test('keys typed at the top, at each side of a cut between pieces and after Down across it are saved where typed', async () => {
  // The line the second piece shows first, and the caret put at a line and column of the block.
  const cut = await script(`const pieces = document.querySelectorAll('pre .code-piece');
    return pieces.length > 1 ? pieces[0].textContent.split('\\n').length : -1;`);
  assert.ok(cut > 1, 'the block is shown in pieces');
  const caretAt = (line, column) => script(`const [line, column] = arguments;
    const editor = document.querySelector('.editor-surface').editor;
    const text = editor.state.doc.firstChild.textContent;
    let at = 0;
    for (let i = 0; i < line; i += 1) at = text.indexOf('\\n', at) + 1;
    editor.commands.setTextSelection(1 + at + column);
    editor.view.focus();`, line, column);
  const type = async (text) => {
    await driver.actions().sendKeys(text).perform();
    await waitFor(() => script('return document.querySelector(".editor-surface").editor.state.doc.firstChild.textContent.includes(arguments[0])', text),
      { what: `${text} in the note` });
  };
  const lines = BODY.split('\n');
  // Line n of the block is line n + 1 of the body, after the fence.
  const expected = [...lines];
  const edit = (line, column, text) => {
    expected[line + 1] = expected[line + 1].slice(0, column) + text + expected[line + 1].slice(column);
  };
  await caretAt(0, lines[1].length);
  await type('AB');
  edit(0, lines[1].length, 'AB');
  await caretAt(cut - 1, lines[cut].length);
  await type('CD');
  edit(cut - 1, lines[cut].length, 'CD');
  await caretAt(cut, 0);
  await type('EF');
  edit(cut, 0, 'EF');
  // Down from the last row of the line before the cut goes into the line after it.
  await caretAt(cut - 1, lines[cut].length - 1);
  await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
  const caret = () => script(`const { state } = document.querySelector('.editor-surface').editor;
    const before = state.doc.textBetween(1, state.selection.head);
    return [before.split('\\n').length - 1, before.length - before.lastIndexOf('\\n') - 1];`);
  const [, column] = await waitFor(async () => {
    const [line, at] = await caret();
    return line === cut && [line, at];
  }, { what: 'the caret in the line after the cut' });
  await type('GH');
  edit(cut, column, 'GH');
  const file = fs.readFileSync(path.join(session.notesDir, FILE), 'utf8');
  const written = await saved(file);
  assert.deepEqual(written.slice(written.indexOf('```')).split('\n').slice(0, cut + 4), expected.slice(0, cut + 4));
  assert.ok(written.includes(expected.slice(cut + 4).join('\n')), 'the rest of the block as it was');
});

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
