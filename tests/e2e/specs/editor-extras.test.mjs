// Images, find and replace, and the outline in the real program: an imported file shows from
// the workspace, is saved as images/<file> and shows again after reopening; the find bar
// counts, wraps and replaces; an outline click brings its heading to the top; a long outline
// draws only the rows near its visible part, and its last entry still reaches the last heading.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';
import { PNG } from 'pngjs';
import { By, Key } from 'selenium-webdriver';
import { startSessionWithNotes, waitFor } from '../harness.mjs';

const NOTE = 'extras-e2e';
const T = '2026-01-01T00:00:00.000Z';
const BLOCK = `---\nid: x1\ntitle: ${NOTE}\nverified: false\nfavorite: false\ncreated: ${T}\nupdated: ${T}\n---\n`;
const FILLER = Array.from({ length: 60 }, (_, i) => `Line ${i} of the filler text.`).join('\n\n');
const BODY = `# Top\n\nfind me here, find me there\n\n${FILLER}\n\n## Bottom heading\n\nlast find\n\n${FILLER}\n`;
const LONG = 'long-outline';
const HEADINGS = 500;
const LONG_BODY = Array.from({ length: HEADINGS }, (_, i) => `${i % 3 === 2 ? '###' : '##'} Heading ${i}\n\ntext ${i}`).join('\n\n');

let session;
let notesDir;
let picture;

// The picture as a note holds it once inserted and saved, beside the note's own copy.
const WITH_PICTURE = BODY.replace('# Top\n\n', '# Top\n\n<img src="images/imported-cat.png" data-align="center">\n\n');
function pictureInWorkspace() {
  const copy = path.join(session.workspace, 'images', 'imported-cat.png');
  fs.mkdirSync(path.dirname(copy), { recursive: true });
  fs.copyFileSync(picture, copy);
}

/** A program of its own for each test, the note NOTE holding `body`. */
async function start(body = BODY) {
  session = await startSessionWithNotes({
    [`${NOTE}.md`]: BLOCK + body,
    [`${LONG}.md`]: BLOCK.replace('x1', 'x2').replace(NOTE, LONG) + LONG_BODY,
  });
  ({ notesDir } = session);
  const png = new PNG({ width: 7, height: 5 });
  png.data.fill(200);
  picture = path.join(session.home, 'Pictures', 'cat picture.png');
  fs.mkdirSync(path.dirname(picture));
  fs.writeFileSync(picture, PNG.sync.write(png));
}
afterEach(async () => { await session?.close(); session = undefined; });

const script = (code) => session.driver.executeScript(code);
const html = () => script('return document.querySelector(".editor-surface").editor.getHTML()');
const fileText = () => fs.readFileSync(path.join(notesDir, `${NOTE}.md`), 'utf8');
const ctrl = (key) => session.driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();

async function openNote(name = NOTE) {
  const { driver } = session;
  await script('const s = document.querySelector(".editor-surface"); if (s) s.dataset.previous = "1";');
  await driver.findElement(By.css(`.file-tree-item[data-path="${name}.md"]`)).click();
  return waitFor(async () => (await driver.findElements(By.css('.editor-surface:not([data-previous])')))[0],
                 { timeoutMs: 10000, what: 'the editor' });
}

/** Width of the first image once it has loaded, 0 while it shows nothing. */
const imageWidth = () => script(`
  const img = document.querySelector('.editor-surface img');
  return img && img.complete ? img.naturalWidth : 0;`);

test('an imported image shows, is saved as images/<file>, and shows again after reopening', async () => {
  await start();
  await openNote();
  // The caret after "Top".
  await script('document.querySelector(".editor-surface").editor.commands.setTextSelection(4)');
  session.dialogs.push(picture);
  await session.driver.findElement(By.css('.editor-toolbar button[title="插入图片"]')).click();
  assert.equal(await waitFor(imageWidth, { timeoutMs: 10000, what: 'the image to load' }), 7);
  const open = session.dialogs.requests().find((r) => r.kind === 'open');
  assert.match(JSON.stringify(open.request), /Select Image to Insert/);
  assert.match(await html(), /^<h1>Top<\/h1><img src="asset:\/\/localhost\/[^"]+" data-align="center"><p>find me/);

  const before = fileText();
  await ctrl('s');
  const saved = await waitFor(() => (fileText() !== before ? fileText() : null), { what: 'the note written' });
  const [, file] = /<img src="images\/([^"/]+)" data-align="center">/.exec(saved) ?? [];
  assert.ok(file, saved);
  const copy = path.join(session.home, 'vardik-workspace', 'images', file);
  assert.deepEqual(fs.readFileSync(copy), fs.readFileSync(picture));

  await openNote();
  assert.equal(await waitFor(imageWidth, { timeoutMs: 10000, what: 'the image after reopening' }), 7);
});

const imageCount = () => script('return document.querySelectorAll(".editor-surface img").length');

test('Copy Image puts the picture on the system clipboard, and a paste inserts it again', async () => {
  await start(WITH_PICTURE);
  pictureInWorkspace();
  const { driver } = session;
  await openNote();
  await waitFor(imageWidth, { timeoutMs: 10000, what: 'the image' });
  const rightClickImage = () => script(`
    const img = document.querySelector('.editor-surface img');
    img.scrollIntoView({ block: 'center' });
    const r = img.getBoundingClientRect();
    img.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2, clientX: r.left + 2, clientY: r.top + 2 }));`);
  const entry = (label) => waitFor(async () => (await driver.findElements(By.xpath(`//div[contains(@class,"context-menu-item")][span="${label}"]`)))[0], { what: label });
  await rightClickImage();
  await (await entry('Copy Image')).click();
  await waitFor(async () => (await driver.findElements(By.css('.context-menu'))).length === 0, { what: 'the menu closed' });
  // The caret at the end of the note, then the web view's own paste.
  await script('document.querySelector(".editor-surface").editor.commands.focus("end")');
  await driver.actions().keyDown(Key.CONTROL).sendKeys('v').keyUp(Key.CONTROL).perform();
  await waitFor(async () => (await imageCount()) === 2, { timeoutMs: 10000, what: 'the pasted image' });
  // The pasted image appears before its file has loaded; on a busy machine that takes a while.
  await waitFor(() => script('return [...document.querySelectorAll(".editor-surface img")].every((i) => i.complete && i.naturalWidth === 7)'), {
    timeoutMs: 10000,
    what: 'both images loaded, 7 pixels wide',
  });

  await rightClickImage();
  await driver.actions().move({ origin: await entry('Scale') }).perform();
  await (await entry('50%')).click();
  const scaled = /<img [^>]*imported-[^>]*>/.exec(await html())[0];
  for (const attribute of ['data-width-percent="50"', 'style="width: 50%;"', 'data-align="center"']) assert.ok(scaled.includes(attribute), scaled);
});

test('find counts and wraps; replace all changes every match in the note', async () => {
  await start();
  const { driver } = session;
  await openNote();
  await ctrl('f');
  const input = await waitFor(async () => (await driver.findElements(By.css('.editor-find-input')))[0], { what: 'the find bar' });
  await input.sendKeys('find');
  const count = () => driver.findElement(By.css('.editor-find-count')).getText();
  await waitFor(async () => (await count()) === '1/3', { what: '1/3' });
  // The highlights follow the count in an effect of their own: ranges in the highlight registry,
  // the active one marked over them in a layer beside the note; no element of the note changes for them.
  await waitFor(() => script(`return CSS.highlights.get('editor-find-match')?.size === 3
    && document.querySelector('.editor-find-ring-layer')?.dataset.match !== undefined`), { what: 'three highlights' });
  assert.equal(await script('return document.querySelectorAll(".editor-surface [class*=\\"find\\"]").length'), 0);
  await input.sendKeys(Key.chord(Key.SHIFT, Key.ENTER));
  await waitFor(async () => (await count()) === '3/3', { what: 'wrapped to 3/3' });
  // The markers are placed a frame after the matches change.
  await waitFor(async () => (await driver.findElements(By.css('.editor-find-marker'))).length === 3, { what: 'three markers' });
  const replace = (await driver.findElements(By.css('.editor-find-input')))[1];
  await replace.sendKeys('seek', Key.chord(Key.SHIFT, Key.ENTER));
  await waitFor(async () => (await count()) === '未找到', { what: 'nothing left to find' });
  assert.match(await html(), /seek me here, seek me there.*last seek/);
  await input.sendKeys(Key.ESCAPE);
  await waitFor(async () => (await driver.findElements(By.css('.editor-find-bar'))).length === 0, { what: 'the find bar closed' });
});

test('an outline click brings its heading to the top of the editor', async () => {
  await start();
  const { driver } = session;
  await openNote();
  const entries = await driver.findElements(By.css('.outline-item'));
  assert.deepEqual(await Promise.all(entries.map((e) => e.getAttribute('textContent'))), ['Top', 'Bottom heading']);
  await script('document.querySelector(".editor-content").scrollTop = 0');
  await entries[1].click();
  await waitFor(() => script(`
    const top = document.querySelector('.editor-content').getBoundingClientRect().top;
    const h = document.querySelector('.editor-surface h2').getBoundingClientRect().top;
    return Math.abs(h - top) < 40;`), { timeoutMs: 5000, what: 'the heading at the top' });
  assert.match(await entries[1].getAttribute('class'), /\bactive\b/);
});

test('a long outline draws the rows near its visible part, and its last entry brings the last heading into view', async () => {
  await start();
  const { driver } = session;
  await openNote(LONG);
  await waitFor(() => script(`return [...document.querySelectorAll('.outline-item')].some((e) => e.title === 'Heading 0')`), { what: 'the first entry' });
  const drawn = await script(`return document.querySelectorAll('.outline-item').length`);
  assert.ok(drawn > 10 && drawn < HEADINGS, `${drawn} rows drawn`);
  // At the bottom of the panel the last entry ends where the scrolled body ends: the spacers
  // stand for the rows between as high as they are.
  await script(`const c = document.querySelector('.outline-content'); c.scrollTop = c.scrollHeight;`);
  const last = await waitFor(async () => (await driver.findElements(By.css(`.outline-item[title="Heading ${HEADINGS - 1}"]`)))[0], { what: 'the last entry' });
  const gap = await script(`
    const c = document.querySelector('.outline-content');
    const row = [...c.querySelectorAll('.outline-item')].pop();
    return c.getBoundingClientRect().bottom - parseFloat(getComputedStyle(c).paddingBottom) - row.getBoundingClientRect().bottom;`);
  assert.ok(Math.abs(gap) < 3, `the last row ends ${gap} px from the end`);
  await script('document.querySelector(".editor-content").scrollTop = 0');
  await last.click();
  // Nothing follows it but a line: the view goes as far down as it can, which shows it.
  await waitFor(() => script(`
    const view = document.querySelector('.editor-content');
    const box = view.getBoundingClientRect();
    const h = [...document.querySelectorAll('.editor-surface h2, .editor-surface h3')].pop();
    const top = h.getBoundingClientRect().top;
    return h.textContent === 'Heading ${HEADINGS - 1}' && top >= box.top && top < box.bottom
      && view.scrollTop + view.clientHeight >= view.scrollHeight - 2;`), { timeoutMs: 5000, what: 'the last heading in view' });
});
