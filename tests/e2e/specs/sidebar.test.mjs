// Managing notes from the sidebar in the real program: a category, a note in it, renaming,
// moving and deleting it; after each step the tree shows what the notes folder holds.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { startSessionWithNotes, waitFor } from '../harness.mjs';

let session;
let notesDir;

/** A program of its own for each test, on a workspace holding `notes`, in English, so the steps read as the user sees them. */
async function start(notes) {
  session = await startSessionWithNotes(notes, { settings: { language: 'en' } });
  ({ notesDir } = session);
}
afterEach(async () => { await session?.close(); session = undefined; });

function diskPaths(folder = notesDir, prefix = '') {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const relative = prefix + entry.name;
    if (entry.isDirectory()) return [relative, ...diskPaths(path.join(folder, entry.name), `${relative}/`)];
    return entry.name.endsWith('.md') ? [relative] : [];
  }).sort();
}

const treePaths = () => session.driver.executeScript(
  'return [...document.querySelectorAll(".file-tree [data-path]")].map((row) => row.dataset.path).sort()');

async function treeMatchesDisk(expected, what) {
  let shown;
  await waitFor(async () => JSON.stringify(shown = await treePaths()) === JSON.stringify(expected), { timeoutMs: 10000, what })
    .catch((error) => { error.message += `\ntree: ${JSON.stringify(shown)}\ndisk: ${JSON.stringify(diskPaths())}`; throw error; });
  assert.deepEqual(diskPaths(), expected);
}

/** A new editor takes the focus when it is made and once more shortly after; wait for that. */
async function editorSettled() {
  await waitFor(() => session.driver.executeScript(
    'return document.activeElement?.closest(".editor-surface") != null'), { timeoutMs: 10000, what: 'the editor focused' });
  await new Promise((resolve) => setTimeout(resolve, 400));
}

async function titleIs(expected) {
  let shown;
  await waitFor(async () => (shown = await titleText()) === expected, { timeoutMs: 10000, what: `the title ${expected}` })
    .catch((error) => { error.message += `\ntitle: ${JSON.stringify(shown)}`; throw error; });
}

// textContent, not getText: the driver reads clipped one-line texts as empty.
const textOf = (element) => session.driver.executeScript('return arguments[0].textContent', element);
const row = (notePath) => session.driver.findElement(By.css(`.file-tree [data-path="${notePath}"]`));
const titleText = () => session.driver.executeScript('return document.querySelector(".title-bar-filename").textContent');

async function menuItem(notePath, label) {
  const { driver } = session;
  // Dispatched by script: the driver's right click also releases as a left click, which
  // would open the note once more.
  await driver.executeScript(`
    const box = arguments[0].getBoundingClientRect();
    arguments[0].dispatchEvent(new MouseEvent('contextmenu', {
      bubbles: true, cancelable: true, button: 2, clientX: box.left + 20, clientY: box.top + 10 }));`, await row(notePath));
  const menu = await waitFor(async () => (await driver.findElements(By.css('.context-menu')))[0], { what: 'the menu' });
  const items = await menu.findElements(By.css('.context-menu-item'));
  for (const item of items) {
    if ((await textOf(item)).trim() === label) return item.click();
  }
  throw new Error(`no menu item ${label}`);
}

async function typeAndEnter(field, text) {
  const { driver } = session;
  await driver.actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).perform();
  await field.sendKeys(text, Key.ENTER);
}

async function newCategory(name) {
  const { driver } = session;
  await driver.findElement(By.css('.sidebar-header button[aria-label="New Category"]')).click();
  const field = await waitFor(async () => (await driver.findElements(By.css('.new-category-input')))[0], { what: 'the category field' });
  await field.sendKeys(name, Key.ENTER);
}

test('a category and a note in it are made, renamed, moved and deleted from the sidebar', async () => {
  await start({});
  const { driver } = session;
  await treeMatchesDisk([], 'an empty tree');
  assert.match(await textOf(await driver.findElement(By.css('.sidebar'))), /No notes yet/);

  await newCategory('Linux');
  await treeMatchesDisk(['Linux'], 'the Linux category');
  await newCategory('  Unix:  ');
  await treeMatchesDisk(['Linux', 'Unix'], 'the Unix category, cleaned');

  await menuItem('Linux', 'New note here');
  await treeMatchesDisk(['Linux', 'Linux/Untitled.md', 'Unix'], 'the new note');
  await titleIs('Untitled');
  await editorSettled();
  assert.match(fs.readFileSync(path.join(notesDir, 'Linux/Untitled.md'), 'utf8'), /^---\nid: [0-9a-f-]{36}\ntitle: Untitled\n/);

  await menuItem('Linux/Untitled.md', 'Rename');
  const field = await waitFor(async () => (await driver.findElements(By.css('.inline-rename-input')))[0], { what: 'the rename field' });
  await typeAndEnter(field, 'grep tips');
  await treeMatchesDisk(['Linux', 'Linux/grep tips.md', 'Unix'], 'the renamed note');
  assert.equal(await titleText(), 'grep tips');

  await menuItem('Linux/grep tips.md', 'Move to...');
  const dialog = await waitFor(async () => (await driver.findElements(By.css('.dialog')))[0], { what: 'the move dialog' });
  await dialog.findElement(By.css('#move-note-destination option[value="Unix"]')).click();
  await dialog.findElement(By.css('.btn-primary')).click();
  await treeMatchesDisk(['Linux', 'Unix', 'Unix/grep tips.md'], 'the moved note');
  await waitFor(async () => (await driver.findElements(By.css('.dialog'))).length === 0, { what: 'the dialog closed' });
  assert.equal(await driver.findElement(By.css('.file-tree-item.active')).getAttribute('data-path'), 'Unix/grep tips.md');

  await menuItem('Unix/grep tips.md', 'Delete');
  const confirm = await waitFor(async () => (await driver.findElements(By.css('.dialog')))[0], { what: 'the confirmation' });
  assert.match(await textOf(confirm), /Are you sure you want to delete this item\?/);
  await confirm.findElement(By.css('.btn-danger')).click();
  await treeMatchesDisk(['Linux', 'Unix'], 'the deleted note');
  await titleIs('No note selected');
  // The confirmation closes once the index has been loaded again, after the tree.
  await waitFor(async () => (await driver.findElements(By.css('.dialog'))).length === 0, { what: 'the confirmation closed' });

  await menuItem('Linux', 'Delete Folder');
  await (await waitFor(async () => (await driver.findElements(By.css('.dialog .btn-danger')))[0], { what: 'the confirmation' })).click();
  await treeMatchesDisk(['Unix'], 'the deleted category');
});

test('the toolbar names new notes uniquely across the tree and ticked notes go in one batch', async () => {
  await start({ 'Unix/untitled.md': '---\ntitle: untitled\n---\n' });
  const { driver } = session;
  await treeMatchesDisk(['Unix', 'Unix/untitled.md'], 'the note written outside');
  const newButton = await driver.findElement(By.css('.toolbar-btn.primary'));
  for (const expected of ['Untitled 2', 'Untitled 3']) {
    await newButton.click();
    await titleIs(expected);
  }
  await treeMatchesDisk(['Untitled 2.md', 'Untitled 3.md', 'Unix', 'Unix/untitled.md'].sort(), 'two new notes');

  // The first and the last note row as shown: the Shift range covers all three.
  const noteRows = await waitFor(async () => {
    const rows = await driver.findElements(By.css('.file-tree-item:not(.folder)'));
    return rows.length === 3 && rows;
  }, { what: 'three note rows' });
  await driver.actions().keyDown(Key.CONTROL).click(noteRows[0]).keyUp(Key.CONTROL).perform();
  await driver.actions().keyDown(Key.SHIFT).click(noteRows[2]).keyUp(Key.SHIFT).perform();
  const bar = await driver.findElement(By.css('.batch-bar'));
  assert.match(await textOf(bar), /^3 selected/);
  await bar.findElement(By.css('.batch-btn.danger')).click();
  const confirm = await waitFor(async () => (await driver.findElements(By.css('.dialog')))[0], { what: 'the batch confirmation' });
  assert.match(await textOf(confirm), /Delete 3 item\(s\)\?\s*This action cannot be undone\./);
  await confirm.findElement(By.css('.btn-danger')).click();
  await treeMatchesDisk(['Unix'], 'the batch deleted');
  // The bar may still be on its way out.
  await waitFor(async () => (await driver.findElements(By.css('.batch-bar'))).length === 0, { what: 'the batch bar gone' });
});
