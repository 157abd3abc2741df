// The window: its size, minimum size, maximising, and what it shows at start.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  activateWindow, pagePointsInWindow, programWindow, repoRoot, savePng, startSession, waitFor, xdotool,
} from '../harness.mjs';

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

test('pressing on the drag region and moving moves the window; pressing on its button does not', async () => {
  // Real input through the X server: the host hands a press that is really held to the
  // window manager, which then moves the window with the pointer.
  const { driver } = session;
  await driver.executeScript(`
    window.__moves = [];
    const handler = window.webkit.messageHandlers.vardikWindow;
    const post = handler.postMessage.bind(handler);
    handler.postMessage = (message) => { window.__moves.push(message); return post(message); };
    window.__press = () => window.__moves.push('press');
    window.addEventListener('mousedown', window.__press, true);
    const bar = document.createElement('div');
    bar.id = 'drag-bar';
    bar.setAttribute('data-vardik-drag-region', '');
    bar.style.cssText = 'position:fixed;top:200px;left:200px;width:300px;height:36px;z-index:99999;background:#abc';
    const button = document.createElement('button');
    button.style.cssText = 'position:absolute;right:0;top:0;width:40px;height:36px';
    bar.appendChild(button);
    document.body.appendChild(bar);`);
  const id = programWindow({ visible: true });
  await activateWindow(id);
  const position = () => xdotool('getwindowgeometry', id).match(/Position: (\d+),(\d+)/).slice(1).map(Number);
  const toWindow = await pagePointsInWindow(driver, id);
  const pressAndMove = ([x, y]) => {
    xdotool('mousemove', '--window', id, ...toWindow([x, y]));
    xdotool('mousedown', '1');
    xdotool('mousemove', '--window', id, ...toWindow([x + 5, y + 2]));
  };

  pressAndMove([480, 218]);  // on the button
  xdotool('mouseup', '1');
  // The window manager may still be placing the window after the tests before.
  let before = position();
  await waitFor(async () => {
    await new Promise((resolve) => setTimeout(resolve, 300));
    const now = position();
    const same = now[0] === before[0] && now[1] === before[1];
    before = now;
    return same;
  }, { what: 'a settled window position' });
  // The window manager takes over the pointer once the host has asked; until then the moves
  // go to the page. On a loaded machine a press now and then gets lost: it is repeated.
  for (let attempt = 1; ; attempt += 1) {
    pressAndMove([250, 218]);
    try {
      await waitFor(async () => {
        xdotool('mousemove_relative', '--', '7', '5');
        const now = position();
        const moved = now[0] !== before[0] || now[1] !== before[1];
        return moved && (await driver.executeScript("return window.__moves.includes('start-move')"));
      }, { timeoutMs: 3000, intervalMs: 100, what: 'the window moving with the pointer' });
      break;
    } catch (error) {
      if (attempt === 4) throw error;
    } finally {
      xdotool('mouseup', '1');
    }
  }
  // Nothing came of the press on the button, before the press on the region.
  const moves = await driver.executeScript('return window.__moves');
  assert.deepEqual(moves.slice(0, 2), ['press', 'press'], JSON.stringify(moves));
  await driver.executeScript(`document.getElementById('drag-bar').remove();
    window.removeEventListener('mousedown', window.__press, true);
    delete window.webkit.messageHandlers.vardikWindow.postMessage;`);
});
