// Closing: the window manager's close goes to the page first; close_window ends the program.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { automationBinary, repoRoot, startSession, waitFor } from '../harness.mjs';

async function sessionWithExitCode() {
  const exitFile = path.join(fs.mkdtempSync(path.join(repoRoot, 'build', 'e2e-exit-')), 'code');
  const session = await startSession({
    binary: path.join(repoRoot, 'tests', 'e2e', 'record-exit.sh'),
    env: { VARDIK_TEST_PROGRAM: automationBinary, VARDIK_TEST_EXIT_FILE: exitFile },
  });
  const exitCode = (timeoutMs = 10000) => waitFor(
    () => fs.existsSync(exitFile) && fs.readFileSync(exitFile, 'utf8').trim(), { timeoutMs, what: 'the program to end' });
  return { session, exitCode, cleanup: () => fs.rmSync(path.dirname(exitFile), { recursive: true, force: true }) };
}

// Alt+F4 now and then gets lost while the window is still being activated: press again
// until `reached` holds.
async function closeFromWindowManager(reached, what) {
  for (let attempt = 1; ; attempt += 1) {
    windowManagerClose();
    try {
      return await waitFor(reached, { timeoutMs: 2000, what });
    } catch (error) {
      if (attempt === 4) throw error;
    }
  }
}

function windowManagerClose() {
  // Alt+F4 reaches openbox's key binding only as real input to the focused window.
  const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Vardik$'], { encoding: 'utf8', timeout: 5000 })
    .trim().split('\n').pop();
  execFileSync('xdotool', ['windowactivate', '--sync', id], { timeout: 5000 });
  execFileSync('xdotool', ['key', 'alt+F4'], { timeout: 5000 });
}

test('close_window ends the program with exit code 0', async () => {
  const { session, exitCode, cleanup } = await sessionWithExitCode();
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
  const { session, exitCode, cleanup } = await sessionWithExitCode();
  try {
    await session.driver.executeScript(`
      window.__closeRequests = 0;
      window.__keep = (e) => { window.__closeRequests += 1; e.preventDefault(); };
      window.addEventListener('vardik:close-requested', window.__keep);`);
    await closeFromWindowManager(() => session.driver.executeScript('return window.__closeRequests > 0'),
                                 'the page to hear the close');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await session.driver.executeScript('return location.href'), 'app://localhost/');
    await session.driver.executeScript("window.removeEventListener('vardik:close-requested', window.__keep)");
    await closeFromWindowManager(() => exitCode(200), 'the program to end');
    assert.equal(await exitCode(), '0');
  } finally {
    await session.close();
    cleanup();
  }
});
