// A note of about 200 KB in the real program: it opens with its last line there, and a key typed
// at its end just before any way of saving or leaving it is never lost: Ctrl+S, the toolbar's
// Save, the autosave, opening another note, the export, the session lock, and closing the
// window from the title bar and from the window manager.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { animationsDone, closeFromWindowManager, startSessionWithExitCode, startSessionWithNotes, waitFor } from '../harness.mjs';
import { noteFile, proseNote, smallNote } from '../../../ui/src/test-support/largeNotes.js';

const BIG = 'big.md';
const OTHER = 'other.md';
const BODY = proseNote(2000);
const LAST = 'Step 1999: check it with kubectl get pods -n ns1999 or see docs first.';
const LAST_MARKDOWN = BODY.trimEnd().split('\n').pop();

// The large note and a small one, English texts and the shortest autosave.
const NOTES = { [BIG]: noteFile('big-1', 'big', BODY), [OTHER]: noteFile('other-1', 'other', smallNote()) };
const SETTINGS = { language: 'en', autoSaveInterval: 10 };

const row = (driver, file) => driver.findElement(By.css(`.file-tree-item[data-path="${file}"]`));

/** Opens the large note and puts the caret at its end. */
async function openAtEnd(driver) {
  await driver.executeScript('const s = document.querySelector(".editor-surface"); if (s) s.dataset.previous = "1";');
  await (await row(driver, BIG)).click();
  await waitFor(() => driver.executeScript(`
    const surface = document.querySelector('.editor-surface:not([data-previous])');
    return !!surface?.editor && surface.textContent.includes(arguments[0]);`, LAST), { timeoutMs: 30000, what: 'the note' });
  await driver.executeScript('document.querySelector(".editor-surface").editor.commands.focus("end")');
}

/** Waits until the file holds `text`; answers the file. */
function fileHolding(file, text, timeoutMs = 10000) {
  return waitFor(() => {
    const content = fs.readFileSync(file, 'utf8');
    return content.includes(text) && content;
  }, { timeoutMs, what: `${path.basename(file)} to hold ${text}` });
}

let session;
let driver;
let bigFile;

/** A program of its own for the test, the large note open with the caret at its end. */
async function start() {
  session = await startSessionWithNotes(NOTES, { settings: SETTINGS });
  ({ driver } = session);
  bigFile = path.join(session.notesDir, BIG);
  await openAtEnd(driver);
}
afterEach(async () => { await session?.close(); session = undefined; });

const titleText = () => driver.executeScript('return document.querySelector(".title-bar-filename").textContent');
const toolbar = (title) => driver.findElement(By.css(`.toolbar button[title="${title}"]`));

test('the note opens with its last line, which the view reaches at the end', async () => {
  await start();
  const shown = await waitFor(() => driver.executeScript(`
    const surface = document.querySelector('.editor-surface');
    const blocks = [...surface.children].filter((block) => block.textContent.trim() !== '');
    const last = blocks[blocks.length - 1];
    const box = last.getBoundingClientRect();
    const view = document.querySelector('.editor-content').getBoundingClientRect();
    return box.bottom <= view.bottom + 1 && box.top >= view.top - 1 && last.textContent;`), { what: 'the last line in view' });
  assert.equal(shown, LAST);
  assert.equal(await titleText(), 'big');
});

test('Ctrl+S writes the key typed just before it', async () => {
  await start();
  await driver.actions().sendKeys('K1').keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  const text = await fileHolding(bigFile, 'K1');
  assert.ok(text.endsWith(`${LAST_MARKDOWN}K1\n`), text.slice(-120));
});

test('the toolbar\'s Save writes the key typed just before it', async () => {
  await start();
  await driver.actions().sendKeys('K2').move({ origin: await toolbar('Save (Ctrl+S)') }).click().perform();
  await fileHolding(bigFile, 'K2');
});

test('a key shows the note as changed at once, and the autosave writes it after the pause', async () => {
  await start();
  await driver.actions().sendKeys('K3').perform();
  assert.equal(await titleText(), 'big •');
  assert.equal(await driver.executeScript('return document.querySelector(".status-indicator").textContent'), 'Unsaved');
  await fileHolding(bigFile, 'K3', 30000);
  await waitFor(async () => (await titleText()) === 'big', { what: 'the note shown as saved' });
});

test('opening another note writes the key typed just before', async () => {
  await start();
  await driver.actions().sendKeys('K4').move({ origin: await row(driver, OTHER) }).click().perform();
  await fileHolding(bigFile, 'K4');
});

test('the HTML export holds the key typed just before it', async () => {
  await start();
  const exported = path.join(session.dir, 'big.html');
  session.dialogs.push(exported);
  await driver.actions().sendKeys('K5').move({ origin: await toolbar('Export') }).click().perform();
  const button = await waitFor(async () => (await driver.findElements(By.css('.export-dialog .btn-primary')))[0], { what: 'the export dialog' });
  await animationsDone(driver);
  await button.click();
  await waitFor(() => fs.existsSync(exported) && fs.readFileSync(exported, 'utf8').includes('first.K5'),
    { timeoutMs: 20000, what: 'the export' });
  // The file can be there before the page hears of it; its result line then grows the dialog,
  // which moves the close button away from a click aimed before.
  await waitFor(async () => (await driver.findElements(By.css('.export-dialog .dialog-message.success'))).length > 0,
    { timeoutMs: 20000, what: 'the export\'s result line' });
  await (await driver.findElement(By.css('.dialog-close'))).click();
  await waitFor(async () => (await driver.findElements(By.css('.dialog-overlay'))).length === 0, { what: 'the dialog to close' });
});

test('the session lock keeps the key typed just before it', async () => {
  await start();
  await driver.actions().sendKeys('K6').move({ origin: await driver.findElement(By.css('.toolbar button[aria-label="SecMode: OFF (click to enable)"]')) })
    .click().perform();
  const digits = await waitFor(async () => {
    const found = await driver.findElements(By.css('.secmode-code-digit'));
    return found.length === 6 && found;
  }, { what: 'the code window' });
  const code = (await Promise.all(digits.map((digit) => digit.getAttribute('textContent')))).join('');
  await (await driver.findElement(By.xpath('//button[normalize-space(.)="Copy Code"]'))).click();
  await waitFor(async () => (await driver.findElements(By.css('.otp-input'))).length > 0, { what: 'the lock' });
  await waitFor(() => driver.executeScript('return document.activeElement.classList.contains("otp-input")'), { what: 'the boxes' });
  await driver.actions().sendKeys(code, Key.ENTER).perform();
  await waitFor(async () => (await driver.findElements(By.css('.lock-overlay'))).length === 0, { timeoutMs: 5000, what: 'the lock to lift' });
  await driver.executeScript('document.querySelector(".editor-surface").editor.commands.focus("end")');
  await driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  const text = await fileHolding(bigFile, 'K6');
  assert.ok(text.endsWith(`${LAST_MARKDOWN}K6\n`), text.slice(-120));
});

for (const [way, close] of [
  ['the title bar', (program) => program.driver.actions().sendKeys('K7')
    .move({ origin: program.driver.findElement(By.css('.title-bar-btn.close')) }).click().perform()],
  ['the window manager', async (program, exited) => {
    await program.driver.actions().sendKeys('K7').perform();
    await closeFromWindowManager(exited, 'the program to end');
  }],
]) {
  test(`closing the window from ${way} writes the key typed just before`, async () => {
    const { session: program, exited, exitCode, cleanup } = await startSessionWithExitCode({ notes: NOTES, settings: SETTINGS });
    try {
      const file = path.join(program.notesDir, BIG);
      await openAtEnd(program.driver);
      await close(program, exited);
      assert.equal(await exitCode(20000), '0');
      const written = fs.readFileSync(file, 'utf8');
      assert.ok(written.endsWith(`${LAST_MARKDOWN}K7\n`), `${written.slice(-80)}\nthe program said:\n${program.said().join('\n')}`);
    } finally {
      await program.close();
      cleanup();
    }
  });
}
