// A workspace someone else prepared, opened in the real window: a settings.json that links to
// another program's settings file stops the start-up on the error screen, and that file stays
// as it was.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { startSession, waitFor } from '../harness.mjs';

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

const screen = () => session.driver.executeScript(`
  return {
    working: document.querySelector('.app-main') !== null,
    retry: document.querySelector('.welcome-screen button') !== null,
    text: document.body.innerText,
  };`);

test('a settings.json linked outside the workspace shows its refusal on the error screen', async () => {
  const workspace = path.join(session.home, 'vardik-workspace');
  await waitFor(async () => (await screen()).working, { timeoutMs: 15000, what: 'the working layout' });

  const theirs = path.join(session.home, 'other-program', 'settings.json');
  const theirText = '{"theme": "theirs", "window": {"width": 300}}';
  fs.mkdirSync(path.dirname(theirs));
  fs.writeFileSync(theirs, theirText);
  const settings = path.join(workspace, 'settings.json');
  fs.rmSync(settings);
  fs.symlinkSync(path.relative(workspace, theirs), settings);

  await session.driver.get('app://localhost/');
  const refusal = 'Refusing to write through a link that leads outside the workspace: ' +
    `${settings} -> ${theirs}`;
  let shown;
  try {
    shown = await waitFor(async () => {
      const s = await screen();
      return s.retry ? s : null;
    }, { timeoutMs: 15000, what: 'the error screen' });
  } catch (error) {
    error.message += `\nscreen: ${JSON.stringify(await screen())}\n${session.log()}`;
    throw error;
  }
  assert.ok(shown.text.includes(`错误: ${refusal}`), shown.text);
  assert.equal(fs.readFileSync(theirs, 'utf8'), theirText);
  assert.ok(fs.lstatSync(settings).isSymbolicLink());
});
