// Vardik as a desktop program, in the real window under a session bus: the window's class is
// the one the desktop entry names, so a dock groups it with its launcher; a second start
// raises the running window and ends, and the window keeps its unsaved edit.
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { animationsDone, programWindow, repoRoot, savePng, startSessionWithNotes, waitFor, xdotool } from '../harness.mjs';

const NOTE = 'deploy.md';
const TEXT = '---\ntitle: Deploy the web app\nid: d1\ntags: [ops]\n---\n# Deploy the web app\n\n'
  + 'Roll the new image out, then wait until every pod is ready.\n\n'
  + '```bash\nkubectl set image deployment/web web=registry.local/web:2.4\nkubectl rollout status deployment/web\n```\n';
const desktopEntry = fs.readFileSync(path.join(repoRoot, 'build', 'data', 'org.vardik.vardik.desktop'), 'utf8');
const startupClass = desktopEntry.match(/^StartupWMClass=(.*)$/m)[1];

// A session bus of this file's own; it starts no services (no accessibility bus, no portals),
// so that only the programs under test are on it.
async function startSessionBus() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vardik-bus-'));
  const config = path.join(dir, 'session.conf');
  fs.writeFileSync(config, `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${dir}/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`);
  const daemon = spawn('dbus-daemon', ['--config-file', config, '--nofork', '--print-address=1'],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  const [address] = await Promise.race([
    readline.createInterface({ input: daemon.stdout })[Symbol.asyncIterator]().next().then(({ value }) => [value]),
    new Promise((_, reject) => daemon.once('exit', (code) => reject(new Error(`dbus-daemon ended with ${code}`)))),
  ]);
  return {
    address: address.trim(),
    stop() {
      daemon.kill();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

let bus;
let session;
before(async () => {
  bus = await startSessionBus();
  session = await startSessionWithNotes({ [NOTE]: TEXT }, {
    settings: { language: 'en' },
    env: { DBUS_SESSION_BUS_ADDRESS: bus.address },
  });
});
after(async () => {
  await session?.close();
  bus?.stop();
});

const editorText = () => session.driver.executeScript('return document.querySelector(".editor-surface")?.editor?.getText() ?? ""');

// The product itself, started again as a menu would start it, in the same session.
function startAgain() {
  return new Promise((resolve) => {
    execFile(path.join(repoRoot, 'build', 'vardik'), [], {
      env: { ...process.env, HOME: session.home, DBUS_SESSION_BUS_ADDRESS: bus.address },
      timeout: 20000,
    }, (error, stdout, stderr) => resolve({ code: error ? (error.code ?? error.signal) : 0, stdout, stderr }));
  });
}

test('the window\'s class is the desktop entry\'s StartupWMClass', async () => {
  assert.equal(startupClass, 'org.vardik.vardik');
  const id = await waitFor(() => programWindow({ visible: true }), { what: 'the window' });
  const wmClass = execFileSync('xprop', ['-id', id, 'WM_CLASS'], { encoding: 'utf8', timeout: 5000 }).trim();
  assert.equal(wmClass, `WM_CLASS(STRING) = "${startupClass}", "${startupClass}"`);
});

test('a second start raises the one window and ends with 0; the unsaved edit stays', async () => {
  const { driver } = session;
  await driver.findElement(By.css(`.file-tree-item[data-path="${NOTE}"]`)).click();
  const surface = await waitFor(async () => (await driver.findElements(By.css('.editor-surface')))[0],
                                { what: 'the editor' });
  await waitFor(async () => /rollout status/.test(await editorText()), { what: 'the note in the editor' });
  // The software centre's screenshot: the real window with a note open.
  await animationsDone(driver);
  fs.mkdirSync(path.join(repoRoot, 'build', 'screenshots'), { recursive: true });
  savePng(await session.screenshot(), path.join(repoRoot, 'build', 'screenshots', 'main-window.png'));

  await surface.click();
  await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.END).keyUp(Key.CONTROL).sendKeys(' --watch').perform();
  await waitFor(async () => /--watch/.test(await editorText()), { what: 'the edit in the editor' });
  await driver.executeScript('window.__beforeSecondStart = true');

  const id = programWindow({ visible: true });
  xdotool('windowminimize', id);
  await waitFor(() => programWindow({ visible: true }) === '', { what: 'the window minimised' });

  const second = await startAgain();
  assert.equal(second.code, 0, second.stderr);
  await waitFor(() => programWindow({ visible: true }) === id, { what: 'the running window raised' });
  assert.deepEqual(xdotool('search', '--name', '^Vardik$').split('\n'), [id]);

  // The same page, not loaded again, with the edit that is still not written.
  assert.equal(await driver.executeScript('return window.__beforeSecondStart === true'), true);
  assert.match(await editorText(), /rollout status deployment\/web\s+--watch$/);
  assert.equal(fs.readFileSync(path.join(session.notesDir, NOTE), 'utf8'), TEXT);
});
