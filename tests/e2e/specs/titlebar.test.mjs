// The title bar's window buttons in the real window, and closing without losing edits: the
// close button and the window manager's close save the open note first, and ask before
// closing when that save fails.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { By } from 'selenium-webdriver';
import { automationBinary, repoRoot, startSession, waitFor } from '../harness.mjs';

async function sessionWithExitCode() {
  const exitFile = path.join(fs.mkdtempSync(path.join(repoRoot, 'build', 'e2e-exit-')), 'code');
  const session = await startSession({
    binary: path.join(repoRoot, 'tests', 'e2e', 'record-exit.sh'),
    env: { VARDIK_TEST_PROGRAM: automationBinary, VARDIK_TEST_EXIT_FILE: exitFile },
  });
  await waitFor(async () => (await session.driver.findElements(By.css('.app-main'))).length > 0,
                { timeoutMs: 20000, what: 'the working layout' });
  const exited = () => fs.existsSync(exitFile);
  const exitCode = () => waitFor(() => exited() && fs.readFileSync(exitFile, 'utf8').trim(),
                                 { timeoutMs: 10000, what: 'the program to end' });
  return { session, exited, exitCode, cleanup: () => fs.rmSync(path.dirname(exitFile), { recursive: true, force: true }) };
}

const button = (session, which) => session.driver.findElement(By.css(`.title-bar-controls .title-bar-btn:nth-child(${which})`));

/** Clicks the close button; the window may go, and take the click's answer with it. */
async function clickClose(session) {
  const close = await button(session, 3);
  await close.click().catch(() => {});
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

function windowId() {
  return execFileSync('xdotool', ['search', '--name', '^Vardik$'], { encoding: 'utf8' }).trim().split('\n').pop();
}

function visibleWindow() {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Vardik$'], { encoding: 'utf8' }).trim() !== '';
  } catch {
    return false;
  }
}

function windowManagerClose() {
  const id = windowId();
  execFileSync('xdotool', ['windowactivate', '--sync', id]);
  execFileSync('xdotool', ['key', 'alt+F4']);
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
    assert.equal(visibleWindow(), true);
    await button(session, 1).click();
    await waitFor(() => !visibleWindow(), { what: 'an iconified window' });
    execFileSync('xdotool', ['windowactivate', '--sync', windowId()]);
    await waitFor(() => visibleWindow(), { what: 'the window back' });
  } finally {
    await session.close();
  }
});

for (const [name, close] of [
  ['the close button', (session) => clickClose(session)],
  ['a close from the window manager', () => windowManagerClose()],
]) {
  test(`${name} saves the open note's edits before the program ends`, async () => {
    const { session, exitCode, cleanup } = await sessionWithExitCode();
    try {
      const file = await editedNote(session);
      await close(session);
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
    session.dialogs.push(false);
    await button(session, 3).click();
    await waitFor(() => session.dialogs.requests().some((r) => r.kind === 'confirm'), { what: 'the confirm' });
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(exited(), false);
    assert.equal(await titleText(session), '未命名 •');
    session.dialogs.push(true);
    await clickClose(session);
    assert.equal(await exitCode(), '0');
    assert.equal(session.dialogs.requests().filter((r) => r.kind === 'confirm').length, 2);
  } finally {
    await session.close();
    cleanup();
  }
});
