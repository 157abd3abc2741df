// The title bar's window buttons in the real window, and closing without losing edits: the
// close button and the window manager's close save the open note first, and ask before
// closing when that save fails.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { By } from 'selenium-webdriver';
import {
  activateWindow, closeFromWindowManager, programWindow, startSession, startSessionWithExitCode, waitFor, withTimeout,
} from '../harness.mjs';

async function sessionWithExitCode() {
  const started = await startSessionWithExitCode();
  await waitFor(async () => (await started.session.driver.findElements(By.css('.app-main'))).length > 0,
                { timeoutMs: 20000, what: 'the working layout' });
  return started;
}

const button = (session, which) => session.driver.findElement(By.css(`.title-bar-controls .title-bar-btn:nth-child(${which})`));

/** Clicks the close button; the window may go, and take the click's answer with it. */
async function clickClose(session) {
  const close = await button(session, 3);
  await withTimeout(close.click(), 3000, 'the click').catch(() => {});
}
const innerSize = (session) => session.driver.executeScript('return [window.innerWidth, window.innerHeight]');
const titleText = (session) => session.driver.executeScript('return document.querySelector(".title-bar-filename").textContent');

/** The window manager may still be resizing; waits until two reads 300 ms apart agree. */
async function settledSize(session) {
  let last = '';
  await waitFor(async () => {
    const now = JSON.stringify(await innerSize(session));
    const same = now === last;
    last = now;
    if (!same) await new Promise((resolve) => setTimeout(resolve, 300));
    return same;
  }, { what: 'a settled window size' });
}

/** A new note from the toolbar with a typed line, not yet saved; answers its file. */
async function editedNote(session) {
  const { driver } = session;
  const notes = path.join(session.home, 'vardik-workspace', 'notes');
  await driver.findElement(By.css('.toolbar-btn.primary')).click();
  await waitFor(async () => (await titleText(session)) === '未命名', { timeoutMs: 10000, what: 'the new note' });
  const file = path.join(notes, '未命名.md');
  const surface = await waitFor(async () => (await driver.findElements(By.css('.editor-surface')))[0], { what: 'the editor' });
  await surface.click();
  await driver.actions().sendKeys('kept line').perform();
  await waitFor(async () => (await titleText(session)) === '未命名 •', { what: 'the unsaved mark' });
  return file;
}

test('the maximise button toggles, the minimise button iconifies', async () => {
  const session = await startSession();
  try {
    await waitFor(async () => (await session.driver.findElements(By.css('.title-bar-btn'))).length === 3,
                  { timeoutMs: 20000, what: 'the title bar' });
    const before = await innerSize(session);
    await button(session, 2).click();
    await waitFor(async () => (await innerSize(session))[0] > before[0], { what: 'a maximised window' });
    await settledSize(session);
    await button(session, 2).click();
    await waitFor(async () => JSON.stringify(await innerSize(session)) === JSON.stringify(before), { what: 'the restored size' });
    const id = programWindow({ visible: true });
    assert.notEqual(id, '');
    // A script click: the driver's own click waits on the window, which is about to go.
    const minimise = await button(session, 1);
    await withTimeout(session.driver.executeScript('arguments[0].click()', minimise), 5000, 'the minimise click').catch(() => {});
    await waitFor(() => programWindow({ visible: true }) === '', { what: 'an iconified window' });
    await activateWindow(id);
    await waitFor(() => programWindow({ visible: true }) === id, { what: 'the window back' });
  } finally {
    await session.close();
  }
});

for (const [name, close] of [
  ['the close button', ({ session }) => clickClose(session)],
  ['a close from the window manager', ({ exited }) => closeFromWindowManager(exited, 'the program to end')],
]) {
  test(`${name} saves the open note's edits before the program ends`, async () => {
    const started = await sessionWithExitCode();
    const { session, exitCode, cleanup } = started;
    try {
      const file = await editedNote(session);
      await close(started);
      assert.equal(await exitCode(), '0');
      assert.match(fs.readFileSync(file, 'utf8'), /\n---\nkept line\n$/);
    } finally {
      await session.close();
      cleanup();
    }
  });
}

test('when the save fails, a confirm decides: No keeps the window, Yes closes it', async () => {
  const { session, exited, exitCode, cleanup } = await sessionWithExitCode();
  try {
    const notes = path.join(session.home, 'vardik-workspace', 'notes');
    await editedNote(session);
    // Without its folder the note cannot be written.
    fs.renameSync(notes, `${notes}-away`);
    const confirms = () => session.dialogs.requests().filter((r) => r.kind === 'confirm').length;
    // A close asks again only once the last one has finished: the second confirm shows that
    // the No before it kept the window.
    for (const asked of [1, 2]) {
      session.dialogs.push(false);
      await button(session, 3).click();
      await waitFor(() => confirms() === asked, { what: `confirm ${asked}` });
    }
    assert.equal(exited(), false);
    assert.equal(await titleText(session), '未命名 •');
    session.dialogs.push(true);
    await clickClose(session);
    assert.equal(await exitCode(), '0');
    assert.equal(confirms(), 3);
  } finally {
    await session.close();
    cleanup();
  }
});
