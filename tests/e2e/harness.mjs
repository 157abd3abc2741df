// Helpers for end-to-end tests of the real program: one WebKitWebDriver and one
// vardik-automation per session, a fresh HOME, the dialog queue, commands through the
// page's channel, and screenshots cropped from the full window.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Capabilities, WebDriver, error as webdriverError } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';
import { PNG } from 'pngjs';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const automationBinary =
  process.env.VARDIK_AUTOMATION_BINARY ?? path.join(repoRoot, 'build', 'vardik-automation');

// A command's error text, as the page's promise rejects with it.
export class CommandError extends Error {
  constructor(text) {
    super(text);
    this.text = text;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1');
      socket.once('connect', () => { socket.destroy(); resolve(true); });
      socket.once('error', () => resolve(false));
    });
    if (open) return;
    await sleep(50);
  }
  throw new Error(`WebKitWebDriver did not listen on port ${port}`);
}

export function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not finish within ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

function killGroup(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
}

// Drivers run in process groups of their own; none may outlive this process.
const liveDrivers = new Set();
process.on('exit', () => { for (const child of liveDrivers) killGroup(child); });
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => process.exit(128 + os.constants.signals[signal]));
}

/**
 * Starts WebKitWebDriver and, through it, the program. Options:
 *   binary      program to start (default build/vardik-automation); args are passed as given
 *   env         extra environment for the driver and the program
 *   timeoutMs   limit for POST /session (it never times out by itself)
 *   beforeStart called with the fresh HOME before the program starts
 * Resolves with a session: { driver, home, dir, dialogs, invoke, invokeAll, drained, webProcesses,
 * screenshot, log, said, close }.
 */
export async function startSession({ binary = automationBinary, args = [], env = {}, timeoutMs = 30000, beforeStart } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vardik-e2e-'));
  const home = path.join(dir, 'home');
  fs.mkdirSync(home);
  beforeStart?.(home);
  const queueFile = path.join(dir, 'dialog-queue');
  fs.writeFileSync(queueFile, '');
  const port = await freePort();
  const logChunks = [];
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    // No session bus unless a test brings its own: on a desktop's bus the program would hand
    // over to a Vardik that runs there, and sessions would find each other.
    env: { ...process.env, HOME: home, VARDIK_TEST_DIALOG_QUEUE: queueFile, DBUS_SESSION_BUS_ADDRESS: 'disabled:', ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true, // its own process group, so the program goes down with it
  });
  liveDrivers.add(driverProcess);
  driverProcess.on('exit', () => liveDrivers.delete(driverProcess));
  driverProcess.stdout.on('data', (chunk) => logChunks.push(chunk));
  driverProcess.stderr.on('data', (chunk) => logChunks.push(chunk));
  const log = () => Buffer.concat(logChunks).toString('utf8');

  let driver;
  try {
    await waitForPort(port, 10000);
    const executor = new Executor(new HttpClient(`http://127.0.0.1:${port}`));
    const capabilities = new Capabilities({ 'webkitgtk:browserOptions': { binary, args } });
    driver = WebDriver.createSession(executor, capabilities);
    await withTimeout(driver.getSession(), timeoutMs, 'POST /session');
    await waitForPage(driver, 15000);
  } catch (error) {
    killGroup(driverProcess);
    error.message += `\n--- driver and program output ---\n${log()}`;
    throw error;
  }

  const session = {
    driver,
    dir,
    home,
    log,
    // The lines of the log that come from the program, its web engine's about it included.
    said: () => log().split('\n').filter((line) => line.includes('vardik')),
    dialogs: dialogQueue(queueFile),
    invoke: (cmd, args = {}) => invoke(driver, cmd, args),
    invokeAll: (calls) => invokeAll(driver, calls),
    // The channel answers in arrival order: once this call is answered, so is every call
    // the page posted before it.
    drained: () => invoke(driver, 'get_default_workspace', {}),
    webProcesses: () => descendants(driverProcess.pid).filter(({ name }) => name.startsWith('WebKitWebProces')),
    screenshot: (rect) => screenshot(driver, rect),
    async close() {
      try { await withTimeout(driver.quit(), 10000, 'closing the session'); } catch { /* killed below */ }
      killGroup(driverProcess);
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
  return session;
}

/**
 * The set-up of specs that work on notes in the tree: a session whose default workspace holds
 * `notes` ({path below the notes folder: file text}) and, when given, a settings.json of
 * `settings` (the page fills in the rest) before the program starts: every session starts
 * from a workspace of its own. Waits until the tree shows a row for each note (for a note in a folder, its top
 * folder's row). `prepare(session)`, when given, runs in the started program (e.g. to lock a
 * note); the page is loaded again after it. Ready once the page's entry has ended. Takes
 * startSession's options too. Adds to the session: workspace, notesDir.
 */
export async function startSessionWithNotes(notes, { settings, prepare, ...options } = {}) {
  const seed = (home) => {
    const workspace = path.join(home, 'vardik-workspace');
    for (const [name, text] of Object.entries(notes)) {
      const file = path.join(workspace, 'notes', name);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, text);
    }
    if (settings) {
      fs.mkdirSync(workspace, { recursive: true });
      fs.writeFileSync(path.join(workspace, 'settings.json'), JSON.stringify(settings));
    }
  };
  const session = await startSession({ ...options, beforeStart: seed });
  const { driver } = session;
  const rows = [...new Set(Object.keys(notes).map((name) => name.split('/')[0]))];
  // While the page loads (again) a script may find no page to run in: that is "not yet".
  const shown = (what) => waitFor(() => driver.executeScript(`return !window.__previousPage && document.querySelector(".app-main") !== null &&
      arguments[0].every((row) => document.querySelector('.file-tree-item[data-path="' + CSS.escape(row) + '"]'))`, rows)
    .catch(() => false), { timeoutMs: 20000, what: `the rows ${JSON.stringify(rows)} in the ${what} tree` });
  try {
    session.workspace = path.join(session.home, 'vardik-workspace');
    session.notesDir = path.join(session.workspace, 'notes');
    await shown("page's");
    if (prepare) {
      await prepare(session);
      await driver.executeScript('window.__previousPage = true');
      await driver.navigate().refresh();
      await shown("reloaded page's");
    }
    // The page fades in after it loads, and the driver reads no text of an element it sees at
    // opacity 0: the session is ready once the page stands still.
    await animationsDone(driver);
  } catch (error) {
    error.message += `\n--- driver and program output ---\n${session.log()}`;
    await session.close();
    throw error;
  }
  return session;
}

// The processes below `pid`, as {pid, name} (name as the kernel keeps it: 15 bytes at most).
export function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch { continue; }
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const close = stat.lastIndexOf(')');
    const name = stat.slice(stat.indexOf('(') + 1, close);
    const parent = Number(stat.slice(close + 2).split(' ')[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push({ pid: Number(entry), name });
  }
  const found = [];
  for (let next = [pid]; next.length > 0;) {
    const below = next.flatMap((p) => children.get(p) ?? []);
    found.push(...below);
    next = below.map((child) => child.pid);
  }
  return found;
}

async function waitForPage(driver, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const state = await driver.executeScript(
      'return location.href.startsWith("app://localhost/") ? document.readyState : "";');
    if (state === 'complete') return;
    await sleep(50);
  }
  throw new Error('the page did not load from app://localhost/');
}

// The same wire the page's invokeCommand uses: {cmd, args} as JSON text to the `ipc`
// handler, answered by an envelope {ok, value} or {ok: false, error} (as its JSON text or
// as an object; the page takes both).
const CHANNEL_CALL = `
  const [calls, done] = [arguments[0], arguments[arguments.length - 1]];
  const order = [];
  const results = calls.map(() => null);
  const pending = calls.map(([cmd, args], index) =>
    window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args }))
      .then((reply) => typeof reply === 'string' ? JSON.parse(reply) : reply)
      .then((envelope) => { order.push(index); results[index] = envelope; },
            (error) => { order.push(index); results[index] = { ok: false, error: 'channel refused: ' + error.message }; }));
  Promise.all(pending).then(() => done({ order, results }));
`;

async function invoke(driver, cmd, args) {
  const { results } = await driver.executeAsyncScript(CHANNEL_CALL, [[cmd, args]]);
  const [envelope] = results;
  if (envelope.ok) return envelope.value;
  throw new CommandError(envelope.error);
}

// Starts every call at once, without waiting in between. Resolves with `order` (the
// indexes in the order the answers arrived) and `results` (the envelopes).
function invokeAll(driver, calls) {
  return driver.executeAsyncScript(CHANNEL_CALL, calls);
}

// The dialogs of vardik-automation answer from a queue: push one answer per dialog (a
// path, an array of paths, null to cancel, true/false for ask/confirm); `requests()`
// lists what each dialog was asked ({kind, request}), alerts and opened addresses included.
function dialogQueue(queueFile) {
  return {
    push(...answers) {
      for (const answer of answers) fs.appendFileSync(queueFile, `${JSON.stringify(answer)}\n`);
    },
    requests() {
      const logFile = `${queueFile}.log`;
      if (!fs.existsSync(logFile)) return [];
      return fs.readFileSync(logFile, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
  };
}

// Element screenshots come back black: take the whole window and cut the rectangle out
// (CSS pixels; e.g. from element.getRect()). Resolves with a PNG object ({width, height, data}).
async function screenshot(driver, rect) {
  const full = PNG.sync.read(Buffer.from(await driver.takeScreenshot(), 'base64'));
  if (!rect) return full;
  const x = Math.max(0, Math.round(rect.x)), y = Math.max(0, Math.round(rect.y));
  const width = Math.min(full.width - x, Math.round(rect.width));
  const height = Math.min(full.height - y, Math.round(rect.height));
  const part = new PNG({ width, height });
  PNG.bitblt(full, part, x, y, width, height, 0, 0);
  return part;
}

export function savePng(png, file) {
  fs.writeFileSync(file, PNG.sync.write(png));
}

// RGBA of one pixel of a PNG object.
export function pixel(png, x, y) {
  const at = (png.width * y + x) * 4;
  return [...png.data.subarray(at, at + 4)];
}

// Polls until `check` gives a true value. An element that went away, or a page that unloaded,
// while the check looked at it counts as "not yet": the page is still changing. The limit is generous for slow machines;
// it only matters when the condition never comes.
/**
 * Resolves once no finite animation of the page runs: a click is aimed at the middle of a box as
 * it stands when the click is sent, and a dialog that is still bouncing in moves away from it.
 */
export async function animationsDone(driver) {
  await waitFor(() => driver.executeScript(`return document.getAnimations()
    .every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().iterations === Infinity)`), { what: 'the page\'s animations to end' });
}

/**
 * Real keys at the end of the first text block whose text holds `text` (or, with `atStart`, starts
 * with it): the caret is put there by the editor, the keys are sent as a user types them.
 */
export async function typeAtBlockEnd(driver, text, keys, { atStart = false } = {}) {
  await driver.executeScript(`const editor = document.querySelector('.editor-surface').editor;
    const [text, atStart] = arguments;
    let at = -1;
    editor.state.doc.descendants((node, pos) => {
      const hit = atStart ? node.textContent.startsWith(text) : node.textContent.includes(text);
      if (at < 0 && node.isTextblock && hit) at = pos + 1 + node.content.size;
    });
    editor.commands.setTextSelection(at);
    editor.commands.focus();`, text, atStart);
  await driver.actions().sendKeys(keys).perform();
}

export async function waitFor(check, { timeoutMs = 10000, intervalMs = 50, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await check();
    } catch (error) {
      // Now and then the driver answers a look-up made just after a click with this error of
      // its own; a later look-up reads the page as usual.
      const changing = error instanceof webdriverError.StaleElementReferenceError
        || error instanceof webdriverError.NoSuchFrameError
        || (error instanceof webdriverError.WebDriverError && error.message === 'Could not parse element info');
      if (!changing) throw error;
      last = false;
    }
    if (last) return last;
    await sleep(intervalMs);
  }
  throw new Error(`${what} not reached within ${timeoutMs} ms (last: ${JSON.stringify(last)})`);
}

/**
 * Starts the program through record-exit.sh, so a test can see how it ended. Adds to the
 * session: exited() and exitCode(timeoutMs), which waits for the code; cleanup() removes
 * the exit file's folder. With `notes` (and startSessionWithNotes' options), the session
 * starts as startSessionWithNotes makes it.
 */
export async function startSessionWithExitCode({ notes, ...withNotes } = {}) {
  const exitFile = path.join(fs.mkdtempSync(path.join(repoRoot, 'build', 'e2e-exit-')), 'code');
  const options = {
    ...withNotes,
    binary: path.join(repoRoot, 'tests', 'e2e', 'record-exit.sh'),
    env: { VARDIK_TEST_PROGRAM: automationBinary, VARDIK_TEST_EXIT_FILE: exitFile },
  };
  const session = notes ? await startSessionWithNotes(notes, options) : await startSession(options);
  const exited = () => fs.existsSync(exitFile);
  const exitCode = (timeoutMs = 10000) => waitFor(
    () => exited() && fs.readFileSync(exitFile, 'utf8').trim(), { timeoutMs, what: 'the program to end' });
  return { session, exited, exitCode, cleanup: () => fs.rmSync(path.dirname(exitFile), { recursive: true, force: true }) };
}

// xdotool, bounded: some of its waits have no end of their own.
export function xdotool(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8', timeout: 5000 }).trim();
}

/** The X id of the program's window, or '' while there is none (visible only, if asked). */
export function programWindow({ visible = false } = {}) {
  try {
    return xdotool('search', ...(visible ? ['--onlyvisible'] : []), '--name', '^Vardik$').split('\n').pop();
  } catch {
    return '';
  }
}

/**
 * Real input needs window coordinates, and the window's frame has borders of its own: moves
 * the pointer into window `id` to see where the page hears it. Answers a function from a
 * page point (CSS pixels) to xdotool's window-relative arguments.
 */
export async function pagePointsInWindow(driver, id) {
  await driver.executeScript(`window.__pointerAt = null;
    window.__pointerSeen = (e) => { window.__pointerAt = [e.clientX, e.clientY]; };
    window.addEventListener('mousemove', window.__pointerSeen, true);`);
  xdotool('mousemove', '--window', id, '5', '5');
  await driver.executeScript('window.__pointerAt = null');
  xdotool('mousemove', '--window', id, '300', '300');
  // A late event from the first move lies near the corner; the borders are narrower than 100.
  const [x, y] = await waitFor(() => driver.executeScript('return window.__pointerAt?.[0] > 100 && window.__pointerAt'),
                               { what: 'the pointer in the page' });
  await driver.executeScript("window.removeEventListener('mousemove', window.__pointerSeen, true)");
  return ([px, py]) => [String(Math.round(px) + 300 - x), String(Math.round(py) + 300 - y)];
}

/** Asks the window manager to activate (and so de-iconify) the window until it is the active one. */
export async function activateWindow(id, { timeoutMs = 10000 } = {}) {
  await waitFor(() => {
    try {
      xdotool('windowactivate', id);
      return xdotool('getactivewindow') === id;
    } catch {
      return false;
    }
  }, { timeoutMs, intervalMs: 250, what: `window ${id} to become active` });
}

/**
 * Closes the window as a user does through the window manager: Alt+F4, which reaches
 * openbox's key binding only as real input to the focused window. A press now and then gets
 * lost while the window is still being activated, so it is repeated until `reached` holds.
 * `reached` is polled, so it is a check that answers at once: a wait of its own that gives up
 * would end each try before the program had its time.
 */
export async function closeFromWindowManager(reached, what) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      // The window is looked up again each time: the one found first can be refused by the
      // window manager (a BadWindow), and waiting longer on it never helps.
      const id = programWindow({ visible: true });
      if (id) {
        await activateWindow(id, { timeoutMs: 4000 });
        xdotool('key', 'alt+F4');
      }
      return await waitFor(reached, { timeoutMs: 2000, what });
    } catch (error) {
      if (attempt === 4) throw error;
    }
  }
}
