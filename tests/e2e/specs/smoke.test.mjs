import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startSession } from '../harness.mjs';

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

test('smoke', async () => {
  const href = await session.driver.executeScript('return location.href');
  assert.equal(href, 'app://localhost/');
  console.log(await session.invoke('get_default_workspace'));
});
