// The editor in the real program: typing and formatting become the Markdown the conversion
// promises, Ctrl+S writes it, that Markdown opens as the same note, the menus use the system
// clipboard, and a locked note stays read-only and untouched.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { startSessionWithNotes, waitFor } from '../harness.mjs';

const NOTE = 'editor-e2e';
const LOCKED = 'locked-e2e';
const SHORT = 'short-e2e';
const T = '2026-01-01T00:00:00.000Z';
const block = (id, title) =>
  `---\nid: ${id}\ntitle: ${title}\nverified: false\nfavorite: false\ncreated: ${T}\nupdated: ${T}\n---\n`;

let session;
let notesDir;

/** A program of its own for each test; `body` is what the note NOTE holds, and the note LOCKED is locked only where asked. */
async function start({ body = 'First line\n', locked = false } = {}) {
  session = await startSessionWithNotes({
    [`${NOTE}.md`]: `${block('e1', NOTE)}${body}`,
    [`${LOCKED}.md`]: `${block('l1', LOCKED)}secret body\n`,
    [`${SHORT}.md`]: `${block('s1', SHORT)}`,
  }, locked ? {
    prepare: ({ invoke, workspace }) =>
      invoke('lock_note', { workspacePath: workspace, filePath: `${LOCKED}.md`, password: 'pw-e2e-1' }),
  } : {});
  ({ notesDir } = session);
}
afterEach(async () => { await session?.close(); session = undefined; });

const html = () => session.driver.executeScript('return document.querySelector(".editor-surface").editor.getHTML()');
const fileText = (name) => fs.readFileSync(path.join(notesDir, `${name}.md`), 'utf8');
const bodyOf = (text) => text.slice(text.indexOf('\n---\n') + 5);

/** Clicks the note's row and waits for a new editor holding it. */
async function openFromTree(name) {
  const { driver } = session;
  await driver.executeScript('const s = document.querySelector(".editor-surface"); if (s) s.dataset.previous = "1";');
  const row = await driver.executeScript(
    'return [...document.querySelectorAll(".file-tree-item")].find((r) => r.textContent.trim() === arguments[0]) || null',
    name,
  );
  if (!row) throw new Error(`no tree row named ${name}`);
  await row.click();
  return waitFor(async () => (await driver.findElements(By.css('.editor-surface:not([data-previous])')))[0], {
    timeoutMs: 10000,
    what: `the editor of ${name}`,
  });
}

const ctrl = (key) => session.driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();

async function saveAndWait(name) {
  const before = fileText(name);
  await ctrl('s');
  return waitFor(() => {
    const now = fileText(name);
    return now !== before ? now : null;
  }, { timeoutMs: 5000, what: `${name} written` });
}

// The paragraph the editor keeps after the code block was never typed into: nothing is written for it.
const EXPECTED_BODY = [
  'First line',
  '## Steps',
  'run **fast** and *well*',
  '-   one\n-   two',
  '```bash\nls -la\necho done\n```',
].join('\n\n') + '\n';

test('typing and formatting, then Ctrl+S, write the Markdown of the conversion', async () => {
  await start();
  const { driver } = session;
  const surface = await openFromTree(NOTE);
  assert.equal(await html(), '<p>First line</p>');
  await surface.click();
  await ctrl(Key.END);
  // Input rules for the heading, the list and the code block; Ctrl+B for bold.
  await driver.actions().sendKeys(Key.ENTER, '## Steps', Key.ENTER, 'run ').perform();
  await ctrl('b');
  await driver.actions().sendKeys('fast').perform();
  await ctrl('b');
  await driver.actions().sendKeys(' and well', Key.ENTER, '- one', Key.ENTER, 'two', Key.ENTER, Key.ENTER).perform();
  await driver.actions().sendKeys('```bash ', 'ls -la', Key.ENTER, 'echo done').perform();
  // The toolbar's italic button on the word "well".
  await driver.executeScript(`
    const editor = document.querySelector('.editor-surface').editor;
    let at = -1;
    editor.state.doc.descendants((node, pos) => { if (at < 0 && node.isText && node.text.includes('well')) at = pos + node.text.indexOf('well'); });
    editor.commands.setTextSelection({ from: at, to: at + 4 });`);
  await driver.findElement(By.css('.editor-toolbar button[title^="斜体"]')).click();
  const saved = await saveAndWait(NOTE);
  assert.equal(bodyOf(saved), EXPECTED_BODY);
  assert.match(saved, /^---\nid: e1\ntitle: editor-e2e\nverified: false\nfavorite: false\ncreated: 2026-01-01T00:00:00.000Z\nupdated: 20\d\d-/);
});

test('that Markdown opens as the same note, and saving it again writes the same Markdown', async () => {
  await start({ body: EXPECTED_BODY });
  await openFromTree(NOTE);
  assert.equal(
    await html(),
    '<p>First line</p><h2>Steps</h2><p>run <strong>fast</strong> and <em>well</em></p><ul><li><p>one</p></li><li><p>two</p></li></ul>' +
      '<pre class="code-block"><code class="language-bash">ls -la\necho done</code></pre><p></p>',
  );
  assert.equal(bodyOf(await saveAndWait(NOTE)), EXPECTED_BODY);
});

test('the text menu cuts through the system clipboard', async () => {
  await start();
  const { driver } = session;
  await openFromTree(NOTE);
  // Select "First" on the page and right-click it. (The driver's own right click releases as a
  // left click, which would close the menu at once.) Repeated until the editor's own focusing
  // after opening has passed and left the selection in place.
  const cut = await waitFor(async () => {
    await driver.executeScript(`
      const editor = document.querySelector('.editor-surface').editor;
      editor.commands.setTextSelection({ from: 1, to: 6 });
      const text = document.querySelector('.editor-surface p').firstChild;
      getSelection().setBaseAndExtent(text, 0, text, 5);
      const r = text.parentElement.getBoundingClientRect();
      text.parentElement.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: r.left + 5, clientY: r.top + 5 }));`);
    return (await driver.findElements(By.xpath('//div[contains(@class,"text-context-menu")]//div[span="Cut"]')))[0];
  }, { intervalMs: 100, what: 'the text menu' });
  await cut.click();
  await waitFor(async () => (await html()).startsWith('<p> line</p>'), { what: 'the cut text gone' });
  assert.equal(await session.invoke('read_clipboard_text'), 'First');
  // The menu closes once the cut has finished, which may be a moment after the text went.
  await waitFor(async () => (await driver.findElements(By.css('.text-context-menu'))).length === 0, { what: 'the menu closed' });
});

test('Ctrl+A and Ctrl+C inside a code block take only its text, through the system clipboard', async () => {
  await start({ body: EXPECTED_BODY });
  const { driver } = session;
  await openFromTree(NOTE);
  await driver.findElement(By.css('.editor-surface pre code')).click();
  await ctrl('a');
  await ctrl('c');
  await waitFor(async () => (await session.invoke('read_clipboard_text')) === 'ls -la\necho done', { what: 'the code on the clipboard' });
});

test('the editor fills its pane below an empty note, also after a key, so a click there lands in it', async () => {
  await start();
  const { driver } = session;
  await openFromTree(SHORT);
  // Once the surface has entered and holds the focus, a key lays the editor out again on its own,
  // which once left the surface as short as its text (from the second key: the first one also
  // takes the placeholder away).
  await waitFor(() => driver.executeScript(`const surface = document.querySelector('.editor-surface');
    return surface.getAnimations().length === 0 && document.activeElement === surface;`), { what: 'the editor settled' });
  const text = () => driver.executeScript('return document.querySelector(".editor-surface").editor.getText()');
  await driver.actions().sendKeys('a').perform();
  await waitFor(async () => (await text()) === 'a', { what: 'the first key in the note' });
  await driver.actions().sendKeys('b').perform();
  const [surfaceHeight, paneHeight] = await driver.executeAsyncScript(`const done = arguments[0];
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const pane = document.querySelector('.editor-content');
      const style = getComputedStyle(pane);
      done([document.querySelector('.editor-surface').getBoundingClientRect().height,
            pane.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)]);
    }));`);
  assert.ok(Math.abs(surfaceHeight - paneHeight) < 1, `surface ${surfaceHeight} px in a pane of ${paneHeight} px`);
  const pane = await driver.findElement(By.css('.editor-content'));
  const { height } = await pane.getRect();
  await driver.actions().move({ origin: pane, x: 0, y: Math.floor(height / 2) - 60 }).click().perform();
  await driver.actions().sendKeys('c').perform();
  await waitFor(async () => (await text()) === 'abc', { what: 'every key in the note' });
});

test('a locked note is shown read-only with a notice, and Ctrl+S leaves its file alone', async () => {
  await start({ locked: true });
  const { driver } = session;
  const before = fileText(LOCKED);
  const surface = await openFromTree(LOCKED);
  assert.equal(await surface.getAttribute('contenteditable'), 'false');
  assert.match(await driver.findElement(By.css('.editor-locked-notice')).getText(), /只读/);
  // Heard after the page's own listener, which posts a save at once when it makes one.
  await driver.executeScript(`window.__saveKeys = 0;
    window.addEventListener('keydown', (e) => { if (e.key === 's' && e.ctrlKey) window.__saveKeys += 1; });`);
  await ctrl('s');
  await waitFor(() => driver.executeScript('return window.__saveKeys === 1'), { what: 'Ctrl+S heard' });
  await session.drained();
  assert.equal(fileText(LOCKED), before);
});
