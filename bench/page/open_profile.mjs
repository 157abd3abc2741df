// Where the opening of a large note goes, in the real window. The page's own editor and
// ProseMirror classes are wrapped through the prototypes of the open editor's objects, so each
// part of an opening is timed in the build as it is; frames and long tasks are recorded from
// the click to the frame after the last line is laid out, and the bare-view floor of
// large_notes.mjs is timed part by part after each opening.
// Usage (under a display with a window manager):
//   node open_profile.mjs [rounds] [note...]      notes: prose prose2 list sections log
// Environment:
//   EXPERIMENTS=a,b   layout-before-focus   lays the surface out before the editor takes the focus,
//                                           so that the layout is timed apart from the focus
//                     no-entering-observer  no MutationObserver on the surface (the entering blocks)
//                     hide-outline          the outline panel not drawn
//                     no-surface-animation  the surface's fade-in off
//   KEYS=note         also types 12 keys at the end of that note, timing each
//   VERBOSE=1         every wrapped function and mark of every opening
// Marks the page makes itself (performance.mark with names starting "o:") show in the marks
// line too: a local build can add them where the wrapped functions do not reach.
import { createRequire } from 'node:module';
import { startSessionWithNotes } from '../../tests/e2e/harness.mjs';
import { BARE_VIEW_SETUP } from './bare_view.mjs';
import { listNote, logNote, noteFile, proseNote, sectionsNote, smallNote } from '../../ui/src/test-support/largeNotes.js';

const { By } = createRequire(new URL('../../tests/e2e/harness.mjs', import.meta.url))('selenium-webdriver');
const rounds = Number(process.argv[2] ?? 3);
const only = process.argv.slice(3);
const experiments = (process.env.EXPERIMENTS ?? '').split(',').filter(Boolean);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const NOTES = [
  { name: 'small', file: 'small.md', body: smallNote(), last: 'tar -tzf' },
  { name: 'prose', file: 'prose.md', body: proseNote(2000), last: 'Step 1999:' },
  { name: 'prose2', file: 'prose-double.md', body: proseNote(4000), last: 'Step 3999:' },
  { name: 'list', file: 'list.md', body: listNote(5000), last: 'item 4999:' },
  { name: 'sections', file: 'sections.md', body: sectionsNote(1000), last: 'svc-999 ' },
  { name: 'log', file: 'log.md', body: logNote(16000), last: '/api/v1/items/15999 ' },
];

const INSTALL = `
  const experiments = arguments[0];
  const ed = document.querySelector('.editor-surface').editor;
  const P = (window.__prof = { t: {}, n: {}, marks: [], on: false });
  const add = (k, d) => { if (!P.on) return; P.t[k] = (P.t[k] || 0) + d; P.n[k] = (P.n[k] || 0) + 1; };
  const mark = (k, at = performance.now()) => { if (P.on) P.marks.push([k, at]); };
  const wrap = (obj, name, key = name, marks = false) => {
    const f = obj[name];
    if (typeof f !== 'function' || f.__wrapped) return;
    const g = function (...args) {
      const start = performance.now();
      if (marks) mark(key + ' start', start);
      try { return f.apply(this, args); } finally { add(key, performance.now() - start); if (marks) mark(key + ' end'); }
    };
    g.__wrapped = true;
    obj[name] = g;
  };
  const EP = Object.getPrototypeOf(ed);
  for (const m of ['createExtensionManager', 'createCommandManager', 'createSchema', 'createDoc', 'mount', 'destroy', 'getHTML'])
    wrap(EP, m, 'editor.' + m, m === 'createExtensionManager');
  wrap(EP, 'dispatchTransaction', 'editor.dispatchTransaction');
  const emit = EP.emit;
  EP.emit = function (event, ...args) {
    const start = performance.now();
    try { return emit.call(this, event, ...args); } finally { add('emit ' + event, performance.now() - start); }
  };
  const VP = ed.view.constructor.prototype;
  const SP = ed.state.constructor.prototype;
  const DP = ed.schema.cached.domParser.constructor.prototype;
  wrap(DP, 'parse', 'schema parser: parse');
  wrap(DP, 'parseSlice', 'schema parser: parseSlice');
  wrap(window.DOMParser.prototype, 'parseFromString', 'DOMParser.parseFromString', true);
  if (experiments.includes('layout-before-focus')) {
    const focus = VP.focus;
    VP.focus = function () {
      const start = performance.now();
      this.dom.lastElementChild?.getBoundingClientRect();
      add('layout (before the focus)', performance.now() - start);
      return focus.call(this);
    };
  }
  if (experiments.includes('no-entering-observer')) {
    const observe = MutationObserver.prototype.observe;
    MutationObserver.prototype.observe = function (target, options) {
      if (target.classList?.contains('editor-surface') && options.childList && !options.subtree) return;
      return observe.call(this, target, options);
    };
  }
  const css = {
    'hide-outline': '.outline-panel { display: none !important; }',
    'no-surface-animation': '.editor-surface { animation: none !important; }',
  };
  const text = experiments.map((e) => css[e] ?? '').join(' ');
  if (text) document.head.appendChild(document.createElement('style')).textContent = text;
  wrap(VP, 'focus', 'view.focus', true);
  const updateState = VP.updateState;
  VP.updateState = function (state) {
    for (const p of [...(this.directPlugins || []), ...state.plugins]) {
      if (p.props && typeof p.props.decorations === 'function') wrap(p.props, 'decorations', 'decorations ' + p.key);
    }
    (this.pluginViews || []).forEach((pv, i) => pv.update && wrap(pv, 'update', 'plugin view #' + i + ' update'));
    const start = performance.now();
    mark('view.updateState start', start);
    try { return updateState.call(this, state); } finally { add('view.updateState', performance.now() - start); mark('view.updateState end'); }
  };
  const apply = SP.applyTransaction;
  SP.applyTransaction = function (tr) {
    for (const p of this.plugins) if (p.spec.appendTransaction) wrap(p.spec, 'appendTransaction', 'appendTransaction ' + p.key);
    for (const f of this.config.fields) wrap(f, 'apply', 'state field ' + f.name);
    const start = performance.now();
    try { return apply.call(this, tr); } finally { add('state.applyTransaction', performance.now() - start); }
  };
`;

const OPEN = `
  const [row, last, done] = arguments;
  const P = window.__prof;
  P.t = {}; P.n = {}; P.marks = [];
  const previous = document.querySelector('.editor-surface');
  if (previous) previous.dataset.previous = '1';
  row.addEventListener('click', () => {
    const start = performance.now();
    performance.clearMarks();
    P.on = true;
    const frames = [];
    const gaps = [];
    let lastTick = start;
    let ticking = true;
    const tick = () => {
      const now = performance.now();
      if (now - lastTick > 8) gaps.push([Math.round(lastTick - start), Math.round(now - lastTick)]);
      lastTick = now;
      if (ticking) setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
    const check = () => {
      frames.push(performance.now() - start);
      const surface = document.querySelector('.editor-surface:not([data-previous])');
      const blocks = surface ? [...surface.children].filter((b) => b.textContent.trim() !== '') : [];
      const shown = blocks.length > 0 && blocks[blocks.length - 1].textContent.includes(last)
        && blocks[blocks.length - 1].getBoundingClientRect().height > 0;
      if (shown) requestAnimationFrame(() => {
        const total = performance.now() - start;
        ticking = false;
        P.on = false;
        const own = performance.getEntriesByType('mark').filter((m) => m.name.startsWith('o:')).map((m) => [m.name, m.startTime]);
        const marks = [...P.marks, ...own].sort((a, b) => a[1] - b[1]).map(([k, t]) => [k, t - start]);
        done(JSON.stringify({ total, t: P.t, n: P.n, marks, frames, gaps }));
      });
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  }, { capture: true, once: true });
  row.click();
`;

// The bare-view floor of large_notes.mjs, part by part.
const FLOOR_PARTS = `
  const done = arguments[0];
${BARE_VIEW_SETUP}  requestAnimationFrame(() => setTimeout(() => requestAnimationFrame(() => {
    const t0 = performance.now();
    const body = stripWhitespace(new window.DOMParser().parseFromString('<body>' + html + '</body>', 'text/html').body);
    const t1 = performance.now();
    const doc = parser.parse(body, { preserveWhitespace: 'full' });
    const t2 = performance.now();
    const view = new EditorView({ mount }, { state: EditorState.create({ doc }), attributes });
    const t3 = performance.now();
    mount.lastElementChild.getBoundingClientRect();
    const t4 = performance.now();
    requestAnimationFrame(() => {
      const t5 = performance.now();
      view.destroy();
      mount.remove();
      surface.style.display = '';
      requestAnimationFrame(() => done({ html: t1 - t0, parse: t2 - t1, view: t3 - t2, layout: t4 - t3, paint: t5 - t4, total: t5 - t0 }));
    });
  }), 50));
`;

/** The phases of one opening, from the wrapped functions' marks. */
function phases({ total, marks, frames }) {
  const at = (name, after = -Infinity) => marks.find(([k, t]) => k === name && t >= after)?.[1];
  const created = at('editor.createExtensionManager start');
  // The note's HTML is the longest text parsed after the editor was made (the empty editor's is
  // parsed too); its load is the view update that follows.
  const parses = marks.filter(([k, t]) => k === 'DOMParser.parseFromString start' && t > created).map(([, t]) => [t, at('DOMParser.parseFromString end', t)]);
  const [parseStart, parseEnd] = parses.reduce((a, b) => (b[1] - b[0] > a[1] - a[0] ? b : a));
  const loadStart = at('view.updateState start', parseEnd);
  const loadEnd = at('view.updateState end', loadStart);
  const focusStart = at('view.focus start', loadEnd);
  const focusEnd = at('view.focus end', focusStart);
  const frame = frames.find((f) => f >= focusEnd) ?? frames[frames.length - 1];
  return {
    'click to editor': created,
    'editor made': parseStart - created,
    'HTML read': loadStart - parseStart,
    'blocks drawn': loadEnd - loadStart,
    'to the focus': focusStart - loadEnd,
    'focus (layout)': focusEnd - focusStart,
    'to the frame': frame - focusEnd,
    'frame drawn': total - frame,
    total,
  };
}

async function openNote(session, note) {
  const row = await session.driver.findElement(By.css(`.file-tree-item[data-path="${note.file}"]`));
  return JSON.parse(await session.driver.executeAsyncScript(OPEN, row, note.last));
}

const ms = (value) => value.toFixed(0).padStart(6);
const session = await startSessionWithNotes(Object.fromEntries(NOTES.map((note, i) => [note.file, noteFile(`bench-${i}`, note.name, note.body)])));
try {
  // A first opening makes the editor whose prototypes are wrapped.
  await session.driver.findElement(By.css('.file-tree-item[data-path="small.md"]')).click();
  await sleep(1500);
  await session.driver.executeScript(INSTALL, experiments);
  if (experiments.length) console.log(`experiments: ${experiments.join(', ')}`);
  for (const note of NOTES.slice(1)) {
    if (only.length && !only.includes(note.name)) continue;
    const opened = [];
    const floors = [];
    const spent = {};
    for (let round = 0; round < rounds; round += 1) {
      const r = await openNote(session, note);
      opened.push(phases(r));
      for (const [k, v] of Object.entries(r.t)) (spent[k] ??= []).push(v);
      if (process.env.VERBOSE) {
        console.log(`\n${note.name}, round ${round}: ${r.total.toFixed(0)} ms`);
        for (const k of Object.keys(r.t).sort((a, b) => r.t[b] - r.t[a]).filter((k) => r.t[k] >= 1)) console.log(`  ${ms(r.t[k])} ms ×${r.n[k]} ${k}`);
        console.log(`  marks: ${r.marks.map(([k, t]) => `${k}@${t.toFixed(0)}`).join(', ')}`);
        console.log(`  frames: ${r.frames.map((f) => f.toFixed(0)).join(' ')}; long tasks [start, length]: ${r.gaps.map(([a, b]) => `[${a}, ${b}]`).join(' ')}`);
      }
      floors.push(await session.driver.executeAsyncScript(FLOOR_PARTS));
      await openNote(session, NOTES[0]);
    }
    console.log(`\n${note.name}: medians of ${rounds} openings (ms)`);
    for (const k of Object.keys(opened[0])) console.log(`  ${ms(median(opened.map((p) => p[k])))}  ${k}`);
    console.log('  bare-view floor: ' + Object.keys(floors[0]).map((k) => `${k} ${median(floors.map((f) => f[k])).toFixed(0)}`).join(', '));
    console.log('  wrapped functions: ' + Object.entries(spent).map(([k, v]) => [k, median(v)]).filter(([, v]) => v >= 2)
      .sort((a, b) => b[1] - a[1]).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', '));
  }
  if (process.env.KEYS) {
    const note = NOTES.find((n) => n.name === process.env.KEYS);
    await openNote(session, note);
    await session.driver.executeScript(`document.querySelector('.editor-surface').editor.commands.focus('end');`);
    await sleep(500);
    console.log(`\nkeys at the end of ${note.name}`);
    for (let i = 0; i < 12; i += 1) {
      await session.driver.executeScript(`
        const P = window.__prof; P.t = {}; P.n = {}; P.marks = []; P.on = true;
        window.__key = null;
        window.addEventListener('keydown', () => {
          const start = performance.now();
          requestAnimationFrame(() => { P.on = false; window.__key = { frame: performance.now() - start }; });
        }, { capture: true, once: true });`);
      await session.driver.actions().sendKeys('x').perform();
      let key = null;
      for (let j = 0; j < 200 && !key; j += 1) {
        await sleep(20);
        key = await session.driver.executeScript('return window.__key');
      }
      const { t } = await session.driver.executeScript('return window.__prof');
      console.log(`  key ${i}: next frame ${key.frame.toFixed(0)} ms; ` + Object.keys(t).sort((a, b) => t[b] - t[a]).filter((k) => t[k] >= 1).map((k) => `${k} ${t[k].toFixed(0)}`).join(', '));
      await sleep(120);
    }
  }
} finally {
  await session.close();
}
