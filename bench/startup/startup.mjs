// Start-up of the program against a bare WebKitGTK window, alternating, under the same
// virtual display. Each start is stamped by a launcher script just before it execs the
// binary; the end is the wall-clock time a page script reads two animation frames after its
// condition held: for the program, the file tree's rows are in the page (the working layout
// is up); for the bare window, its static page has loaded. Memory is the sum over the
// started process and all its descendants (the WebKit web and network processes), read
// from /proc a fixed time after that frame. Then the settings dialog is opened from the
// toolbar twice, timed from the click until it is in the page.
// The product binary `vardik`, which no driver can watch, is sampled for memory only.
// Usage (under a display): node startup.mjs <vardik-automation> <vardik> <bare_window> <work dir> <rounds>
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { descendants, startSession } from '../../tests/e2e/harness.mjs';

const [automation, product, bareWindow, work, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText);
const home = path.join(work, 'home');
const workspace = path.join(home, 'vardik-workspace');
const settleMs = 1000;
const mb = (kb) => (kb / 1024).toFixed(1);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The launcher writes "<pid> <seconds since the epoch, microseconds>" and becomes the binary.
function launcher(name, binary) {
  const file = path.join(work, `launch-${name}`);
  const stamps = path.join(work, `stamp-${name}`);
  fs.writeFileSync(file, `#!/bin/bash\nprintf '%s %s\\n' "$$" "$EPOCHREALTIME" > '${stamps}'\nexec '${binary}' "$@"\n`);
  fs.chmodSync(file, 0o755);
  return {
    // The path to start; a start that never ran must not read the previous one's stamp.
    command() {
      fs.rmSync(stamps, { force: true });
      return file;
    },
    stamp() {
      const [pid, seconds] = fs.readFileSync(stamps, 'utf8').trim().split(' ');
      return { pid: Number(pid), startMs: Number(seconds) * 1000 };
    },
  };
}

// Summed RSS, PSS and private memory (kB) of a process and its descendants, with their
// names. PSS shares a library's pages among every process on the machine that maps them;
// the private figure leaves shared pages out and so does not move with other programs.
function treeMemory(root) {
  const total = { rssKb: 0, pssKb: 0, privateKb: 0, cleanKb: 0, names: [] };
  for (const pid of [root, ...descendants(root).map((child) => child.pid)]) {
    let rollup;
    try { rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'); } catch { continue; }
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
    total.rssKb += field('Rss');
    total.pssKb += field('Pss');
    const privateKb = field('Private_Clean') + field('Private_Dirty');
    total.privateKb += privateKb;
    total.cleanKb += field('Private_Clean');
    total.names.push(`${fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim()} ${mb(field('Pss'))}/${mb(privateKb)}`);
  }
  return total;
}

// Resolves two animation frames after the tree shows at least `rows` rows, then again once
// the splash overlay has gone. `late` says the rows were already there when the script began.
const WAIT_FOR_TREE = `
  const [rows, done] = [arguments[0], arguments[arguments.length - 1]];
  const frames = (then) => requestAnimationFrame(() => requestAnimationFrame(then));
  const treeShown = () => document.querySelectorAll('.app-container .file-tree-item').length >= rows;
  const splashGone = () => !document.querySelector('.splash-screen');
  const when = (check, then) => {
    if (check()) return then(true);
    const observer = new MutationObserver(() => {
      if (!check()) return;
      observer.disconnect();
      then(false);
    });
    observer.observe(document, { subtree: true, childList: true, attributes: true });
  };
  when(treeShown, (late) => frames(() => {
    const treeAt = Date.now();
    when(splashGone, () => frames(() => {
      const navigation = performance.getEntriesByType('navigation')[0];
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      const at = (offset) => (offset === undefined ? null : performance.timeOrigin + offset);
      const script = performance.getEntriesByType('resource').find((entry) => entry.name.includes('/assets/index-') && entry.name.endsWith('.js'));
      const marks = Object.fromEntries(performance.getEntriesByType('mark')
        .filter((mark) => mark.name.startsWith('vardik: ')).map((mark) => [mark.name.slice(8), at(mark.startTime)]));
      done({ treeAt, late, splashAt: Date.now(), rows: document.querySelectorAll('.file-tree-item').length,
             pageAt: at(0), loadedAt: at(navigation?.loadEventEnd), paintAt: at(paint?.startTime),
             shellAt: at(navigation?.responseEnd), scriptAt: at(script?.responseEnd), marks });
    }));
  }));
`;

// Clicks the toolbar's settings button and resolves with the time from the click until the
// dialog is in the page, and until the first animation frame after that, with the entrance
// animations the dialog and its overlay run then; closes it again once it has gone.
const OPEN_SETTINGS = `
  const done = arguments[arguments.length - 1];
  const button = document.querySelector('.toolbar-btn[aria-label="设置"], .toolbar-btn[aria-label="Settings"]');
  const running = (element) => element.getAnimations().map((a) => a.animationName).sort().join('+');
  const observer = new MutationObserver(() => {
    const dialog = document.querySelector('.dialog');
    if (!dialog) return;
    observer.disconnect();
    const inPageMs = performance.now() - start;
    const animations = [running(dialog.parentElement), running(dialog)].join(', ');
    requestAnimationFrame(() => done({ inPageMs, frameMs: performance.now() - start, animations }));
  });
  observer.observe(document.body, { subtree: true, childList: true });
  const start = performance.now();
  button.click();
`;
const CLOSE_SETTINGS = `
  const done = arguments[arguments.length - 1];
  document.querySelector('.dialog-close').click();
  const gone = () => (document.querySelector('.dialog') ? requestAnimationFrame(gone) : done());
  gone();
`;

// The page's own marks on the way to the tree (its workspace store makes them), as
// [result key, mark name].
const STEPS = [['evaluatedMs', 'script evaluated'], ['taskMs', 'started'], ['indexMs', 'init_db'],
               ['loadedDataMs', 'All data loaded']];

async function startProgram(launch, folders) {
  const session = await startSession({ binary: launch.command(), env: { HOME: home }, timeoutMs: 60000 });
  try {
    await session.driver.manage().setTimeouts({ script: 60000 });
    // A long tree builds only the rows in view (all in one go), so fewer than all top-level
    // folders show; 20 rows fill the sidebar of this window.
    const shown = await session.driver.executeAsyncScript(WAIT_FOR_TREE, Math.min(folders, 20));
    const { pid, startMs } = launch.stamp();
    await sleep(settleMs);
    const memory = treeMemory(pid);
    const settings = [];
    for (let i = 0; i < 2; i++) {
      settings.push(await session.driver.executeAsyncScript(OPEN_SETTINGS));
      await session.driver.executeAsyncScript(CLOSE_SETTINGS);
    }
    const since = (at) => (at === null ? null : Math.round(at - startMs));
    const steps = Object.fromEntries(STEPS.map(([key, mark]) => [key, since(shown.marks[mark] ?? null)]));
    return { ms: since(shown.treeAt), splashMs: since(shown.splashAt), late: shown.late, rows: shown.rows,
             pageMs: since(shown.pageAt), loadedMs: since(shown.loadedAt), paintMs: since(shown.paintAt),
             shellMs: since(shown.shellAt), scriptMs: since(shown.scriptAt), ...steps, memory, settings };
  } finally {
    await session.close();
  }
}

async function startBare(launch) {
  const child = spawn(launch.command(), [], { env: { ...process.env, HOME: home }, stdio: ['ignore', 'pipe', 'inherit'],
                                         detached: true });
  try {
    const paintedAt = await new Promise((resolve, reject) => {
      let out = '';
      const timer = setTimeout(() => reject(new Error('the bare window did not paint within 30 s')), 30000);
      child.stdout.on('data', (chunk) => {
        out += chunk;
        const match = /painted (\d+)/.exec(out);
        if (match) { clearTimeout(timer); resolve(Number(match[1])); }
      });
      child.on('exit', (code) => reject(new Error(`the bare window exited (${code})`)));
    });
    const { pid, startMs } = launch.stamp();
    await sleep(settleMs);
    return { ms: Math.round(paintedAt - startMs), memory: treeMemory(pid) };
  } finally {
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
    await sleep(200);
  }
}

// The product binary itself cannot be watched; its memory is read at a time after start by
// which the automation build had shown the tree and dropped the splash, plus the settle time.
async function sampleProduct(launch, afterMs) {
  const child = spawn(launch.command(), [], { env: { ...process.env, HOME: home }, stdio: 'ignore', detached: true });
  try {
    await sleep(afterMs);
    const { pid } = launch.stamp();
    return treeMemory(pid);
  } finally {
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
    await sleep(200);
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];

const folders = fs.readdirSync(path.join(workspace, 'notes')).length;
const notes = fs.readdirSync(path.join(workspace, 'notes'), { recursive: true }).filter((n) => n.endsWith('.md')).length;
const program = launcher('vardik', automation);
const bare = launcher('bare', bareWindow);
const productLaunch = launcher('product', product);
const loadBefore = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

// One start of each first: the program's first start creates the index and settings, and
// both read their libraries into the page cache.
await startProgram(program, folders);
await startBare(bare);
const ours = [];
const refs = [];
for (let i = 0; i < rounds; i++) {
  refs.push(await startBare(bare));
  ours.push(await startProgram(program, folders));
}
const sampleAt = median(ours.map((r) => r.splashMs)) + settleMs;
const products = [];
for (let i = 0; i < rounds; i++) products.push(await sampleProduct(productLaunch, sampleAt));
const loadAfter = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

const late = ours.filter((r) => r.late).length;
const refMs = median(refs.map((r) => r.ms));
const ourMs = median(ours.map((r) => r.ms));
const splashMs = median(ours.map((r) => r.splashMs));
const refPss = median(refs.map((r) => r.memory.pssKb));
const ourPss = median(ours.map((r) => r.memory.pssKb));
const refRss = median(refs.map((r) => r.memory.rssKb));
const ourRss = median(ours.map((r) => r.memory.rssKb));
const productPss = median(products.map((m) => m.pssKb));
const productRss = median(products.map((m) => m.rssKb));
const productPrivate = median(products.map((m) => m.privateKb));
const refPrivate = median(refs.map((r) => r.memory.privateKb));
const ourPrivate = median(ours.map((r) => r.memory.privateKb));
const names = (memory) => `PSS/private each: ${memory.names.join(', ')}`;

const each = (list, key = 'ms') => list.map((r) => r[key]).join(' ');
const part = (key) => {
  const known = ours.map((r) => r[key]).filter((value) => value !== null && value !== undefined);
  return known.length ? median(known) : NaN;
};
console.log(`workspace: ${notes} notes in ${folders} folders; window 1200x800; rounds: ${rounds} (medians), ` +
            'after one unmeasured start of each');
console.log(`machine: ${os.cpus().length} cores, load average ${loadBefore} before, ${loadAfter} after`);
console.log('time from process start (stamped just before exec) to the second animation frame after:');
console.log(`  bare window, its static page loaded:        ${refMs} ms   (each: ${each(refs)})`);
console.log(`  vardik-automation, tree shown (${ours[0].rows} rows): ${ourMs} ms   (each: ${each(ours)})`);
console.log(`  vardik-automation, splash overlay gone too:  ${splashMs} ms   (adds the page's 100 ms pause and 500 ms fade)`);
console.log(`  vardik-automation on the way: navigation start ${part('pageMs')} ms, first contentful paint ` +
            `${part('paintMs')} ms, load event ${part('loadedMs')} ms`);
// Where the time after the bare window's first frame goes: each step of the way, from the
// process start, and what it adds.
const timeline = [['navigation start', 'pageMs'], ['page shell fetched', 'shellMs'], ['main script fetched', 'scriptMs'],
                  ['main script evaluated', 'evaluatedMs'], ['start-up task begins', 'taskMs'],
                  ['workspace and index open', 'indexMs'], ['tree and lists answered', 'loadedDataMs'],
                  ['tree shown, two frames later', 'ms']];
let previous = 0;
const steps = [];
for (const [label, key] of timeline) {
  const value = part(key);
  if (Number.isNaN(value)) continue;
  steps.push(`${label} ${value} (+${value - previous})`);
  previous = value;
}
console.log(`  vardik-automation step by step (ms from process start, medians): ${steps.join(', ')}`);
if (late) console.log(`  (in ${late} of ${rounds} starts the tree was up before the driver attached: upper bounds)`);
const verdict = (value, target) => `${value.toFixed(2)}, target <= ${target}: ${value <= target ? 'met' : 'not met'}`;
console.log(`time ratio, tree shown / bare first frame:  ${verdict(ourMs / refMs, 2)}`);
console.log(`memory of the process and all its descendants, ${settleMs} ms after that frame (from smaps_rollup):`);
console.log(`  bare window:        PSS ${mb(refPss)} MB, RSS ${mb(refRss)} MB, private ${mb(refPrivate)} MB ` +
            `(first round, ${names(refs[0].memory)})`);
console.log(`  vardik-automation:  PSS ${mb(ourPss)} MB, RSS ${mb(ourRss)} MB, private ${mb(ourPrivate)} MB ` +
            `(first round, ${names(ours[0].memory)})`);
console.log(`  vardik, the product binary without a driver, ${sampleAt} ms after start: PSS ${mb(productPss)} MB, ` +
            `RSS ${mb(productRss)} MB, private ${mb(productPrivate)} MB (first round, ${names(products[0])})`);
const memoryTarget = 1.5;
console.log(`memory ratios of vardik-automation to the bare window:`);
console.log(`  PSS      ${verdict(ourPss / refPss, memoryTarget)}`);
console.log(`  private  ${verdict(ourPrivate / refPrivate, memoryTarget)}`);
console.log(`  RSS      ${verdict(ourRss / refRss, memoryTarget)}`);
console.log(`  (product binary: PSS ${(productPss / refPss).toFixed(2)}, private ` +
            `${(productPrivate / refPrivate).toFixed(2)}, RSS ${(productRss / refRss).toFixed(2)})`);
// Clean private pages are mostly library code that no other process on the machine maps at that
// moment: they turn shared when another WebKit program runs, so they move with the machine.
const refClean = median(refs.map((r) => r.memory.cleanKb));
const ourClean = median(ours.map((r) => r.memory.cleanKb));
console.log(`  (of the private memory, clean file pages: bare window ${mb(refClean)} MB, vardik-automation ${mb(ourClean)} MB; ` +
            `the rest, written pages, ${(((ourPrivate - ourClean) / (refPrivate - refClean)) || 0).toFixed(2)}×)`);
console.log('  (RSS counts the shared libraries once per process, PSS splits them among every process on the ' +
            'machine that maps them, so it moves with other programs; private leaves them out)');

// The settings dialog, opened from the toolbar 1 s after the tree showed (its module fetched
// ahead in idle time by then), and again.
const opens = [0, 1].map((i) => ours.map((r) => r.settings[i]));
const openMs = (list, key) => median(list.map((o) => o[key]));
const firstMs = openMs(opens[0], 'inPageMs');
console.log('settings dialog, from the click on its toolbar button:');
for (const [name, list] of [['first open', opens[0]], ['second open', opens[1]]]) {
  console.log(`  ${name}:  in the page ${openMs(list, 'inPageMs').toFixed(1)} ms, first frame ` +
              `${openMs(list, 'frameMs').toFixed(1)} ms   (each in the page: ` +
              `${list.map((o) => o.inPageMs.toFixed(1)).join(' ')}; entrance animations: ${list[0].animations})`);
}
console.log(`first open of the settings dialog, in the page (target <= 50 ms): ${firstMs.toFixed(1)} ms, ` +
            `${firstMs <= 50 ? 'met' : 'not met'}`);
