// The window follows the notes folder: a note written by another program reaches the page as
// the window event vardik:notes-changed, and a change still waiting for its batch when the
// window closes does not keep the program from ending cleanly.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { startSessionWithExitCode, waitFor } from '../harness.mjs';

test('a note added from outside reaches the page; a close right after a change ends cleanly', async () => {
  const { session, exitCode, cleanup } = await startSessionWithExitCode({ notes: { 'ops/deploy.md': '# Deploy\n' } });
  try {
    const { driver, notesDir } = session;
    await driver.executeScript(`
      window.__notesEvents = [];
      for (const name of ['vardik:notes-changed', 'vardik:notes-watch-failed']) {
        window.addEventListener(name, (e) => window.__notesEvents.push({ name, detail: e.detail }));
      }`);
    fs.writeFileSync(path.join(notesDir, 'ops', 'new.md'), '# New\n');
    const events = await waitFor(async () => {
      const seen = await driver.executeScript('return window.__notesEvents');
      return seen.some((e) => e.detail.paths?.includes('ops/new.md')) && seen;
    }, { timeoutMs: 10000, what: 'the change to reach the page' });
    assert.deepEqual(events, [{ name: 'vardik:notes-changed', detail: { paths: ['ops/new.md'], writing: [] } }]);

    fs.appendFileSync(path.join(notesDir, 'ops', 'deploy.md'), 'more\n');
    // The window goes right after the answer: the call is posted without waiting for it.
    await driver.executeScript(`setTimeout(() => window.webkit.messageHandlers.ipc.postMessage(
      JSON.stringify({ cmd: 'close_window', args: {} })), 0)`);
    assert.equal(await exitCode(), '0');
  } finally {
    await session.close();
    cleanup();
  }
});
