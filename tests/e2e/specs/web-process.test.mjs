// The page's web process ending under the window: the window loads the page again and goes
// on answering, a few times, then leaves a page that keeps ending it alone. The driver drops
// its session when the page crashes, so after the kill the test works as a user does: real
// clicks, and what reaches the disk.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { activateWindow, pagePointsInWindow, programWindow, startSession, waitFor, xdotool } from '../harness.mjs';

let session;
let notes;
let newNoteButton;  // window coordinates of the toolbar's New note button
beforeEach(async () => {
  session = await startSession();
  notes = path.join(session.home, 'vardik-workspace', 'notes');
  const { driver } = session;
  const button = await waitFor(async () => (await driver.findElements(By.css('.toolbar-btn.primary')))[0],
                               { timeoutMs: 20000, what: 'the working layout' });
  const id = programWindow({ visible: true });
  await activateWindow(id);
  const { x, y, width, height } = await button.getRect();
  newNoteButton = ['--window', id, ...(await pagePointsInWindow(driver, id))([x + width / 2, y + height / 2])];
});
afterEach(async () => { await session?.close(); session = undefined; });

const linesWith = (text) => session.log().split('\n').filter((line) => line.includes(text)).length;
const noteFiles = () => fs.readdirSync(notes).filter((name) => name.endsWith('.md'));

/**
 * The web processes once the same ones have stood for a while. A web process that dies before
 * it has told the view its process id makes the web engine abort the whole program ("Unexpected
 * short read from PID socket"), and after a load the engine may be starting one more.
 */
async function settledWebProcesses() {
  let last = '';
  let since = Date.now();
  return waitFor(() => {
    const web = session.webProcesses();
    const ids = JSON.stringify(web.map(({ pid }) => pid).sort());
    if (ids !== last) [last, since] = [ids, Date.now()];
    return web.length > 0 && Date.now() - since >= 1500 && web;
  }, { timeoutMs: 15000, intervalMs: 250, what: 'web processes that stay' });
}

/** Kills the web process as a crash would and waits until the program has said `heard`. */
async function killWebProcess(heard) {
  const before = linesWith(heard);
  const web = await settledWebProcesses();
  for (const { pid } of web) process.kill(pid, 'SIGKILL');
  await waitFor(() => linesWith(heard) > before, { timeoutMs: 10000, what: `"${heard}" in the log` })
    .catch((error) => {
      error.message += `\nthe program said:\n${session.said().join('\n')}`;
      throw error;
    });
}

/** Clicks New note until a note file more than `count` is on disk: the page is back and answers. */
async function newNoteFromTheToolbar(count) {
  await waitFor(() => {
    xdotool('mousemove', ...newNoteButton);
    xdotool('click', '1');
    return noteFiles().length > count;
  }, { timeoutMs: 30000, intervalMs: 1000, what: 'a new note from the reloaded page' });
}

test('after the web process is killed the window shows the page again and answers', async () => {
  const count = noteFiles().length;
  await killWebProcess('the web process ended (crashed); loading the page again');
  await newNoteFromTheToolbar(count);
});

test('a page that keeps ending its web process is loaded again only a few times', async () => {
  // Three loads within two minutes, and no more.
  for (let i = 0; i < 3; i += 1) {
    const count = noteFiles().length;
    await killWebProcess('loading the page again');
    await newNoteFromTheToolbar(count);
  }
  await killWebProcess('not loading the page again');
});
