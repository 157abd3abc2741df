// Keys typed in the open note, each timed inside the page from its keydown (capture phase, before
// the page's own handlers) to the next animation frame. Shared by large_notes.mjs and find_bar.mjs.
import { createRequire } from 'node:module';
import { waitFor } from '../../tests/e2e/harness.mjs';

const { Key } = createRequire(new URL('../../tests/e2e/harness.mjs', import.meta.url))('selenium-webdriver');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export const KEYS = 12;

// Where the caret goes: the end of the first line of the note's first text (`top`), the end of
// the line at the middle of the note (`middle`: inside a code block, the line, not the block),
// the note's end (`end`), or just after the first match of `query` (`match`).
const PUT_CARET = `
  const [where, query] = arguments;
  const editor = document.querySelector('.editor-surface').editor;
  const { doc } = editor.state;
  const lineEndAfter = (pos) => {
    const $pos = doc.resolve(pos);
    const text = $pos.parent.textContent;
    const at = text.indexOf('\\n', $pos.parentOffset);
    return at === -1 ? $pos.end() : $pos.start() + at;
  };
  let at = -1;
  if (where === 'end') {
    editor.commands.focus('end');
  } else if (where === 'top') {
    doc.descendants((node, pos) => {
      if (at === -1 && node.isTextblock && node.content.size > 0) at = lineEndAfter(pos + 1);
      return at === -1;
    });
  } else if (where === 'middle') {
    let middle = doc.content.size >> 1;
    while (middle < doc.content.size && !doc.resolve(middle).parent.isTextblock) middle += 1;
    at = lineEndAfter(middle);
  } else {
    const needle = query.toLowerCase();
    doc.descendants((node, pos) => {
      if (at === -1 && node.isText && node.text.toLowerCase().includes(needle)) at = pos + node.text.toLowerCase().indexOf(needle) + needle.length;
    });
  }
  if (at !== -1) {
    editor.commands.setTextSelection(at);
    editor.view.focus();
  }
`;

// Key down until the next frame, for each key.
const WATCH_KEYS = `
  window.__typedKeyTimes = [];
  if (window.__typedKeyWatch) window.removeEventListener('keydown', window.__typedKeyWatch, true);
  window.__typedKeyWatch = (event) => {
    // A chord is timed from its last key.
    if (['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) return;
    const start = performance.now();
    requestAnimationFrame(() => window.__typedKeyTimes.push(performance.now() - start));
  };
  window.addEventListener('keydown', window.__typedKeyWatch, true);
`;

const STOP_WATCH = 'window.removeEventListener("keydown", window.__typedKeyWatch, true); return window.__typedKeyTimes';

async function pressTimed(driver, count, press) {
  await driver.executeScript(WATCH_KEYS);
  for (let i = 0; i < count; i += 1) {
    await press(i);
    await waitFor(() => driver.executeScript('return window.__typedKeyTimes.length').then((n) => n > i), { timeoutMs: 60000, what: 'the key\'s frame' });
    await sleep(120);
  }
  return driver.executeScript(STOP_WATCH);
}

/** `KEYS` keys typed at `where` (see PUT_CARET), each timed. */
export async function typeAt(driver, where, query = null) {
  await driver.executeScript(PUT_CARET, where, query);
  await sleep(300);
  return pressTimed(driver, KEYS, () => driver.actions().sendKeys('x').perform());
}

// Selects `lines` whole lines of the first code block, from its line `first`.
const SELECT_LINES = `
  const [first, lines] = arguments;
  const editor = document.querySelector('.editor-surface').editor;
  let start = -1;
  let text = '';
  editor.state.doc.descendants((node, pos) => {
    if (start === -1 && node.type.name === 'codeBlock') [start, text] = [pos + 1, node.textContent];
    return start === -1;
  });
  const lineStart = (n) => { let at = 0; for (let i = 0; i < n; i += 1) at = text.indexOf('\\n', at) + 1; return at; };
  editor.commands.setTextSelection({ from: start + lineStart(first), to: start + lineStart(first + lines) });
  editor.view.focus();
`;

/**
 * In the note's first code block, `rounds` selections of `lines` lines each deleted with
 * Backspace and as many typed over with a key, then as many undone with Ctrl+Z, each timed.
 * Answers the three lists of times.
 */
export async function replaceLines(driver, { rounds = 3, lines = 1000, first = 10 } = {}) {
  const over = async (press) => pressTimed(driver, rounds, async () => {
    await driver.executeScript(SELECT_LINES, first, lines);
    await sleep(300);
    await press();
  });
  const deleted = await over(() => driver.actions().sendKeys(Key.BACK_SPACE).perform());
  const typedOver = await over(() => driver.actions().sendKeys('x').perform());
  const undone = await pressTimed(driver, rounds, async () => {
    await sleep(300);
    await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  });
  return { deleted, typedOver, undone };
}
