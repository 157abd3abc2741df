// The find bar in the real window: typing a query until the count shows its matches, next and
// previous, and replace all, each timed inside the page from the key's keydown (stamped in the
// capture phase, before the page's own handlers; a chord such as Shift+Enter from its last key)
// to the second animation frame after the count shows the result. A change shown in the frame
// whose callbacks saw it is painted by that frame, so the stamp is taken in the callbacks of
// the frame after it.
// Keys typed in the note with the bar open, in its middle, at its end and right after the first
// match, are timed from keydown to the next frame (as large_notes.mjs times them); those after the
// first match also with the bar closed, before it opens, which is the editor's own cost there.
// Replace all is undone afterwards and the bar closed, so the note can be measured again.
// Usage (under a display with a window manager): node find_bar.mjs [sections|log|prose] [query] [rounds]
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startSession, waitFor } from '../../tests/e2e/harness.mjs';
import { logNote, noteFile, proseNote, sectionsNote } from '../../ui/src/test-support/largeNotes.js';
import { typeAt } from './typing.mjs';

// The driver's client is installed with the end-to-end tests.
const { By, Key } = createRequire(new URL('../../tests/e2e/harness.mjs', import.meta.url))('selenium-webdriver');
const STEPS = 10;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Arms a watch on the next keydowns: once `keys` of them have come and `ready()` holds in a
// frame, the time from the first of them to the frame after that one is kept.
const ARM = `
  const [keys, query, expectCount, changeFrom] = arguments;
  const input = document.querySelectorAll('.editor-find-input')[0];
  const count = document.querySelector('.editor-find-count');
  const watch = { stamps: [], ms: null };
  window.__findWatch = watch;
  const ready = () => watch.stamps.length >= keys
    && (query === null || input.value === query)
    && (expectCount === null || count.textContent === expectCount)
    && (changeFrom === null || count.textContent !== changeFrom);
  const onKey = (event) => {
    // A chord (Shift+Enter) is timed from its last key.
    if (['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return;
    watch.stamps.push(performance.now());
    if (watch.stamps.length > 1) return;
    const check = () => {
      if (!ready()) return requestAnimationFrame(check);
      requestAnimationFrame(() => { watch.ms = performance.now() - watch.stamps[0]; });
    };
    requestAnimationFrame(check);
  };
  if (window.__findKeyWatch) window.removeEventListener('keydown', window.__findKeyWatch, true);
  window.__findKeyWatch = onKey;
  window.addEventListener('keydown', onKey, true);
`;

async function timed(driver, { keys, query = null, expectCount = null, changeFrom = null }, press) {
  await driver.executeScript(ARM, keys, query, expectCount, changeFrom);
  await press();
  try {
    return await waitFor(() => driver.executeScript('return window.__findWatch.ms'), { timeoutMs: 300000, what: 'the find bar\'s frame' });
  } catch (error) {
    const seen = await driver.executeScript(`return [window.__findWatch.stamps.length, document.querySelector('.editor-find-input').value,
      document.querySelector('.editor-find-count').textContent]`);
    error.message += ` (keys, query, count: ${JSON.stringify(seen)})`;
    throw error;
  }
}

// A chord's closing NULL key reaches the page as a typed character: modifiers go down and up.
const pressEnter = (driver, shift) => (shift
  ? driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ENTER).keyUp(Key.SHIFT).perform()
  : driver.actions().sendKeys(Key.ENTER).perform());

const countText = (driver) => driver.executeScript('return document.querySelector(".editor-find-count").textContent');

async function openNote(driver, notePath) {
  const row = await driver.findElement(By.css(`.file-tree-item[data-path="${notePath}"]`));
  if ((await row.getAttribute('class')).split(' ').includes('active')) return;
  await driver.executeScript('const s = document.querySelector(".editor-surface"); if (s) s.dataset.previous = "1";');
  await row.click();
  await waitFor(async () => (await driver.findElements(By.css('.editor-surface:not([data-previous])'))).length > 0,
    { timeoutMs: 60000, what: 'the note in the editor' });
}

/** Opens the note's find bar and times it with `query` (by default "restart"). */
export async function measureFindBar(session, { notePath, query = 'restart', replacement = 'reboot' }) {
  const { driver } = session;
  await openNote(driver, notePath);
  // The editor's own cost of keys typed where the matches are, with the bar closed.
  const closedMatchKeyMs = await typeAt(driver, 'match', query);
  await driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
  const [input, replace] = await waitFor(async () => {
    const inputs = await driver.findElements(By.css('.editor-find-input'));
    return inputs.length === 2 && inputs;
  }, { what: 'the find bar' });
  await waitFor(() => driver.executeScript('return document.activeElement === arguments[0]', input), { what: 'the find input focused' });
  await sleep(300);

  // The count of the whole query, taken once the page has settled on it.
  const total = await driver.executeScript(`
    const editor = document.querySelector('.editor-surface').editor;
    let n = 0;
    const needle = arguments[0].toLowerCase();
    editor.state.doc.descendants((node) => {
      if (!node.isText) return;
      for (let at = node.text.toLowerCase().indexOf(needle); at !== -1; at = node.text.toLowerCase().indexOf(needle, at + needle.length)) n += 1;
    });
    return n;`, query);
  const typeToCountMs = await timed(driver, { keys: query.length, query, expectCount: `1/${total}` },
    () => driver.actions().sendKeys(query).perform());

  const step = async (shift) => {
    const before = await countText(driver);
    const ms = await timed(driver, { keys: 1, changeFrom: before }, () => pressEnter(driver, shift));
    // Let the smooth scroll settle, as a reader would between steps.
    await sleep(400);
    return ms;
  };
  const nextMs = [];
  for (let i = 0; i < STEPS; i += 1) nextMs.push(await step(false));
  const previousMs = [];
  for (let i = 0; i < STEPS; i += 1) previousMs.push(await step(true));
  const middleKeyMs = await typeAt(driver, 'middle');
  const keyMs = await typeAt(driver, 'end');
  const matchKeyMs = await typeAt(driver, 'match', query);
  await waitFor(async () => (await countText(driver)) === `1/${total}`, { timeoutMs: 30000, what: 'the count after typing' });

  await replace.sendKeys(replacement);
  await sleep(300);
  const before = await countText(driver);
  const replaceAllMs = await timed(driver, { keys: 1, changeFrom: before }, () => pressEnter(driver, true));
  const left = await driver.executeScript('return document.querySelector(".editor-find-count").classList.contains("is-not-found")');
  if (!left && !replacement.toLowerCase().includes(query.toLowerCase())) throw new Error(`replace all left matches: ${await countText(driver)}`);

  await driver.executeScript('document.querySelector(".editor-surface").editor.commands.undo()');
  await waitFor(async () => (await countText(driver)) === `1/${total}`, { timeoutMs: 30000, what: 'the matches back after undo' });
  await input.sendKeys(Key.ESCAPE);
  await waitFor(async () => (await driver.findElements(By.css('.editor-find-bar'))).length === 0, { what: 'the find bar closed' });
  return { total, typeToCountMs, nextMs, previousMs, middleKeyMs, keyMs, matchKeyMs, closedMatchKeyMs, replaceAllMs };
}

// Each note with a query that finds 1,000, 16,000 and 4,000 matches in it.
const SHAPES = {
  sections: { body: () => sectionsNote(1000), query: 'restart' },
  log: { body: () => logNote(16000), query: 'api/v1/' },
  prose: { body: () => proseNote(2000), query: 'it' },
};

export const FIND_QUERIES = Object.fromEntries(Object.entries(SHAPES).map(([shape, { query }]) => [shape, query]));

async function main() {
  const [shape = 'sections', given, roundsText = '3'] = process.argv.slice(2);
  const query = given || SHAPES[shape].query;
  const file = `find-${shape}.md`;
  const session = await startSession();
  try {
    const notesDir = path.join(session.home, 'vardik-workspace', 'notes');
    await waitFor(() => fs.existsSync(notesDir), { timeoutMs: 20000, what: 'the workspace' });
    fs.writeFileSync(path.join(notesDir, file), noteFile('find-bench', shape, SHAPES[shape].body()));
    await session.driver.navigate().refresh();
    await waitFor(async () => (await session.driver.findElements(By.css(`.file-tree-item[data-path="${file}"]`))).length > 0,
      { timeoutMs: 30000, what: 'the note in the tree' });
    const ms = (value) => `${value.toFixed(0)} ms`;
    for (let round = 0; round < Number(roundsText); round += 1) {
      const r = await measureFindBar(session, { notePath: file, query });
      console.log(`${shape}, "${query}" (${r.total} matches): typed to count ${ms(r.typeToCountMs)}; next ${r.nextMs.map(ms).join(' ')}; ` +
        `previous ${r.previousMs.map(ms).join(' ')}; keys in the middle ${r.middleKeyMs.map(ms).join(' ')}; keys at the end ${r.keyMs.map(ms).join(' ')}; ` +
        `keys after the first match ${r.matchKeyMs.map(ms).join(' ')} (bar closed: ${r.closedMatchKeyMs.map(ms).join(' ')}); replace all ${ms(r.replaceAllMs)}`);
    }
  } finally {
    await session.close();
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await main();
