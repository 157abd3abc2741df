// Closing: the window manager's close goes to the page first; close_window ends the program.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { closeFromWindowManager, startSessionWithExitCode } from '../harness.mjs';

test('close_window ends the program with exit code 0', async () => {
  const { session, exitCode, cleanup } = await startSessionWithExitCode();
  try {
    // The window goes right after the answer, so the answer may never make it back to the
    // driver: the call is posted without waiting for it.
    await session.driver.executeScript(`setTimeout(() => window.webkit.messageHandlers.ipc.postMessage(
      JSON.stringify({ cmd: 'close_window', args: {} })), 100)`);
    assert.equal(await exitCode(), '0');
  } finally {
    await session.close();
    cleanup();
  }
});

test('a close from the window manager asks the page, which may keep the window', async () => {
  const { session, exited, exitCode, cleanup } = await startSessionWithExitCode();
  try {
    await session.driver.executeScript(`
      window.__closeRequests = 0;
      window.__keep = (e) => { window.__closeRequests += 1; e.preventDefault(); };
      window.addEventListener('vardik:close-requested', window.__keep);`);
    await closeFromWindowManager(() => session.driver.executeScript('return window.__closeRequests > 0'),
                                 'the page to hear the close');
    // While the host waits for the page's answer it takes no other close: a second one
    // reaches the page only when the first was kept and the window is still there.
    await closeFromWindowManager(() => session.driver.executeScript('return window.__closeRequests > 1'),
                                 'the page to hear the second close');
    assert.equal(exited(), false);
    assert.equal(await session.driver.executeScript('return location.href'), 'app://localhost/');
    await session.driver.executeScript("window.removeEventListener('vardik:close-requested', window.__keep)");
    await closeFromWindowManager(exited, 'the program to end');
    assert.equal(await exitCode(), '0');
  } finally {
    await session.close();
    cleanup();
  }
});
