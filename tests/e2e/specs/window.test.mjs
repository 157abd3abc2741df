// The window: its size, minimum size, maximising, and what it shows at start.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { repoRoot, savePng, startSession, waitFor } from '../harness.mjs';

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

const innerSize = () => session.driver.executeScript('return [window.innerWidth, window.innerHeight]');

test('a screenshot of the started program', async () => {
  await new Promise((resolve) => setTimeout(resolve, 700));  // past the splash card's arrival
  const shot = await session.screenshot();
  assert.deepEqual([shot.width, shot.height], [1200, 800]);
  const folder = process.env.VARDIK_E2E_ARTIFACTS ?? path.join(repoRoot, 'build', 'e2e-artifacts');
  fs.mkdirSync(folder, { recursive: true });
  savePng(shot, path.join(folder, 'started.png'));
});

test('the window opens at 1200x800 and does not shrink below 900x600', async () => {
  assert.deepEqual(await innerSize(), [1200, 800]);
  assert.equal(await session.driver.getTitle(), 'Vardik');
  await session.driver.manage().window().setRect({ width: 500, height: 300 });
  const [width, height] = await waitFor(async () => {
    const size = await innerSize();
    return size[0] < 1200 ? size : null;
  }, { what: 'a smaller window' });
  assert.deepEqual([width, height], [900, 600]);
  await session.driver.manage().window().setRect({ width: 1200, height: 800 });
  await waitFor(async () => (await innerSize())[0] === 1200, { what: 'the first size again' });
});

test('maximize_window toggles between maximised and restored', async () => {
  const before = await innerSize();
  assert.equal(await session.invoke('maximize_window'), null);
  const maximised = await waitFor(async () => {
    const size = await innerSize();
    return size[0] > before[0] ? size : null;
  }, { what: 'a maximised window' });
  assert.ok(maximised[1] > before[1]);
  assert.equal(await session.invoke('maximize_window'), null);
  await waitFor(async () => JSON.stringify(await innerSize()) === JSON.stringify(before), { what: 'the restored size' });
});

test('a double click on the drag region toggles maximise', async () => {
  const before = await innerSize();
  const bar = await session.driver.executeScript(`
    const bar = document.createElement('div');
    bar.setAttribute('data-vardik-drag-region', '');
    bar.style.cssText = 'position:fixed;top:0;left:0;width:300px;height:36px;z-index:99999;background:#abc';
    document.body.appendChild(bar);
    return bar;`);
  await session.driver.actions().doubleClick(bar).perform();
  await waitFor(async () => (await innerSize())[0] > before[0], { what: 'a maximised window' });
  // Past the double-click time, or the next two clicks count as the third and fourth.
  await new Promise((resolve) => setTimeout(resolve, 800));
  await session.driver.actions().doubleClick(bar).perform();
  await waitFor(async () => (await innerSize())[0] === before[0], { what: 'the restored size' });
  await session.driver.executeScript('arguments[0].remove()', bar);
});

test('pressing on the drag region and moving asks the host to move the window; buttons do not', async () => {
  // The move itself is the window manager's; here the page's half: what the host is asked.
  const bar = await session.driver.executeScript(`
    window.__moves = [];
    const handler = window.webkit.messageHandlers.vardikWindow;
    handler.postMessage = (message) => window.__moves.push(message);
    const bar = document.createElement('div');
    bar.setAttribute('data-vardik-drag-region', '');
    bar.style.cssText = 'position:fixed;top:0;left:0;width:300px;height:36px;z-index:99999';
    const button = document.createElement('button');
    button.id = 'bar-button';
    button.style.cssText = 'position:absolute;right:0;top:0;width:40px;height:36px';
    bar.appendChild(button);
    document.body.appendChild(bar);
    return bar;`);
  const button = await session.driver.findElement(By.id('bar-button'));
  const pressAndMove = (element, dx) => session.driver.actions()
    .move({ origin: element, x: dx, y: 0 }).press().move({ origin: element, x: dx + 30, y: 10 }).release().perform();
  await pressAndMove(button, 0);
  assert.deepEqual(await session.driver.executeScript('return window.__moves'), []);
  await pressAndMove(bar, -100);
  assert.deepEqual(await session.driver.executeScript('return window.__moves'), ['start-move']);
  await session.driver.executeScript('arguments[0].remove(); delete window.webkit.messageHandlers.vardikWindow.postMessage', bar);
});
