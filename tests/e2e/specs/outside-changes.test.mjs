// Another program changes the notes while the window is open (a pull, a synced folder, another
// editor): nothing it wrote is lost on a save, and the window shows the tree and the open note as
// they now are.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { animationsDone, startSessionWithNotes, typeAtBlockEnd, waitFor } from '../harness.mjs';

const BLOCK = '---\nid: n1\ntitle: deploy\nverified: false\nfavorite: false\ncreated: 2026-01-01T00:00:00.000Z\nupdated: 2026-01-01T00:00:00.000Z\n---\n';
const BODY = 'First line of the note.\n\nMiddle paragraph.\n\nLast line.\n';

let session;
beforeEach(async () => {
  session = await startSessionWithNotes({ 'ops/deploy.md': BLOCK + BODY }, { settings: { language: 'en' } });
});
afterEach(async () => {
  await session?.close();
  session = undefined;
});

const script = (code, ...args) => session.driver.executeScript(code, ...args);
const file = (name = 'ops/deploy.md') => path.join(session.notesDir, name);
const read = (name) => fs.readFileSync(file(name), 'utf8');
const shown = () => script(`return [...document.querySelectorAll('.editor-surface > *')].map((b) => b.textContent).filter(Boolean)`);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function openNote(name) {
  const row = async () => (await session.driver.findElements(By.css(`.file-tree-item[data-path="${name}"]`)))[0];
  if (!(await row())) await (await session.driver.findElement(By.css('.file-tree-item[data-path="ops"]'))).click();
  await (await waitFor(row, { what: `the row of ${name}` })).click();
  await waitFor(async () => (await script('return document.querySelector(".editor-surface")?.editor?.state.doc.textContent ?? ""')).length > 0, { what: 'the editor' });
  await sleep(400);
}

/** Real keys at the end of the text block that holds `text`. */
const typeAfter = (text, keys) => typeAtBlockEnd(session.driver, text, keys);

// A save swaps its file in before it checks what it replaced, and swaps back where another program
// wrote meanwhile: the file is read once the page says the save is over, not at its first change.
async function saveAndWait(name, before) {
  await session.driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  return waitFor(async () => {
    const saved = await script('return !!document.querySelector(".status-indicator.saved")');
    return saved && read(name) !== before ? read(name) : null;
  }, { timeoutMs: 5000, what: 'the note written' });
}

const body = (text) => text.slice(text.indexOf('\n---\n') + 5);

test('a note added and one removed outside show in the tree; the open note changed outside is shown as it now is', async () => {
  fs.writeFileSync(file('ops/added.md'), BLOCK.replace('n1', 'n3') + 'Added.\n');
  await waitFor(() => script('return !!document.querySelector(\'.file-tree-item[data-path="ops/added.md"]\')'), { timeoutMs: 5000, what: 'the added note in the tree' });
  fs.unlinkSync(file('ops/added.md'));
  await waitFor(() => script('return !document.querySelector(\'.file-tree-item[data-path="ops/added.md"]\')'), { timeoutMs: 5000, what: 'the removed note gone from the tree' });

  await openNote('ops/deploy.md');
  fs.writeFileSync(file(), BLOCK + BODY.replace('Middle paragraph.', 'Middle paragraph, from outside.'));
  await waitFor(async () => (await shown()).includes('Middle paragraph, from outside.'), { timeoutMs: 5000, what: 'the change shown' });
});

test('appended outside, typed at the end, Ctrl+S: the file holds both', async () => {
  await openNote('ops/deploy.md');
  await typeAfter('Last line.', ' Ours.');
  fs.appendFileSync(file(), '\nAppended outside.\n');
  const saved = await saveAndWait('ops/deploy.md', read());
  assert.equal(body(saved), 'First line of the note.\n\nMiddle paragraph.\n\nLast line. Ours.\n\nAppended outside.\n');
  await waitFor(async () => (await shown()).includes('Appended outside.'), { what: 'the joined note shown' });
});

test('rewritten outside, no edit, Ctrl+S: the other program\'s version stays', async () => {
  await openNote('ops/deploy.md');
  const theirs = BLOCK + 'Rewritten outside.\n';
  fs.writeFileSync(file(), theirs);
  await waitFor(async () => (await shown()).includes('Rewritten outside.'), { timeoutMs: 5000, what: 'the rewritten note shown' });
  const saved = await saveAndWait('ops/deploy.md', theirs);
  assert.equal(body(saved), 'Rewritten outside.\n');
});

test('the line being edited changed outside: the file keeps that version, the user\'s is written beside it', async () => {
  await openNote('ops/deploy.md');
  await typeAfter('Middle paragraph.', ' Ours.');
  const theirs = BLOCK + BODY.replace('Middle paragraph.', 'Middle paragraph, theirs.');
  fs.writeFileSync(file(), theirs);
  // The window keeps the user's unsaved text while the other version waits for the save.
  await sleep(1500);
  assert.ok((await shown()).includes('Middle paragraph. Ours.'));
  await session.driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  const copy = await waitFor(() => fs.readdirSync(path.join(session.notesDir, 'ops')).find((name) => name.startsWith('deploy (conflict ')), { timeoutMs: 5000, what: 'the conflict copy' });
  assert.match(copy, /^deploy \(conflict \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\)\.md$/);
  assert.equal(read(), theirs);
  const ours = read(`ops/${copy}`);
  assert.equal(body(ours), BODY.replace('Middle paragraph.', 'Middle paragraph. Ours.'));
  assert.doesNotMatch(ours, /\nid: n1\n/);
  // Told which file holds which version, once the copy is the open note.
  await waitFor(() => session.dialogs.requests().some((r) => r.kind === 'alert' && r.request.message.includes(copy.replace(/\.md$/, ''))), {
    what: 'the message naming the copy',
  });
});

test('typed at the end, the first line changed outside before the autosave: the file holds both', async () => {
  await openNote('ops/deploy.md');
  await typeAfter('Last line.', ' Ours.');
  fs.writeFileSync(file(), BLOCK + BODY.replace('First line of the note.', 'First line, changed outside.'));
  const saved = await saveAndWait('ops/deploy.md', read());
  assert.equal(body(saved), 'First line, changed outside.\n\nMiddle paragraph.\n\nLast line. Ours.\n');
});

test('Ctrl+S twice after the line being edited changed outside: one copy beside the file', async () => {
  await openNote('ops/deploy.md');
  await typeAfter('Middle paragraph.', ' Ours.');
  const theirs = BLOCK + BODY.replace('Middle paragraph.', 'Middle paragraph, theirs.');
  fs.writeFileSync(file(), theirs);
  await session.driver.actions().keyDown(Key.CONTROL).sendKeys('ss').keyUp(Key.CONTROL).perform();
  const copies = () => fs.readdirSync(path.join(session.notesDir, 'ops')).filter((name) => name.startsWith('deploy (conflict '));
  const copy = await waitFor(() => copies()[0], { timeoutMs: 5000, what: 'the conflict copy' });
  // Saves run one after another: once a later one is written, the two of the double press are done.
  await waitFor(() => script('return document.querySelector(".file-tree-item.active")?.dataset.path === arguments[0]', `ops/${copy}`), { what: 'the copy open' });
  await typeAfter('Last line.', ' Later.');
  await saveAndWait(`ops/${copy}`, read(`ops/${copy}`));
  assert.deepEqual(copies(), [copy]);
  assert.equal(read(), theirs);
});

const activePath = () => script('return document.querySelector(".file-tree-item.active")?.dataset.path ?? null');
const alerts = () => session.dialogs.requests().filter((r) => r.kind === 'alert');

for (const [name, to, move] of [
  ['moved to another folder', 'other/deploy.md', () => (fs.mkdirSync(file('other')), fs.renameSync(file(), file('other/deploy.md')))],
  ['renamed in its case only', 'ops/Deploy.md', () => fs.renameSync(file(), file('ops/Deploy.md'))],
  ['in a folder renamed', 'runbooks/deploy.md', () => fs.renameSync(file('ops'), file('runbooks'))],
]) {
  test(`a note ${name} outside with unsaved words stays open there, and Ctrl+S writes them there alone`, async () => {
    await openNote('ops/deploy.md');
    await typeAfter('Middle paragraph.', ' Ours.');
    move();
    await waitFor(async () => (await activePath()) === to, { timeoutMs: 5000, what: `the note followed to ${to}` });
    assert.ok((await shown()).includes('Middle paragraph. Ours.'));
    const saved = await saveAndWait(to, read(to));
    assert.equal(body(saved), BODY.replace('Middle paragraph.', 'Middle paragraph. Ours.'));
    assert.equal(fs.existsSync(file()), false);
    if (to.startsWith('runbooks/')) assert.equal(fs.existsSync(file('ops')), false);
    assert.deepEqual(alerts(), []);
  });
}

test('a note another editor saves by renaming it aside, writing it anew 400 ms later and removing the old one is shown again', async () => {
  await openNote('ops/deploy.md');
  fs.renameSync(file(), file('ops/deploy.md~'));
  await sleep(400);
  fs.writeFileSync(file(), BLOCK + BODY.replace('Last line.', 'Last line, saved by another editor.'));
  fs.unlinkSync(file('ops/deploy.md~'));
  await waitFor(async () => (await shown()).includes('Last line, saved by another editor.'), { timeoutMs: 5000, what: 'the note shown again' });
  // Past the time the window keeps a note whose file went away.
  await sleep(3500);
  assert.equal(await activePath(), 'ops/deploy.md');
  assert.ok((await shown()).includes('Last line, saved by another editor.'));
});

test('Ctrl+S while another program has the note half written waits for it, and loses none of its lines', async () => {
  await openNote('ops/deploy.md');
  await typeAfter('First line of the note.', ' Ours.');
  const added = Array.from({ length: 10 }, (_, i) => `Line ${i + 1} from the writer.\n`).join('\n');
  const theirs = BLOCK + BODY + '\n' + added;
  const half = theirs.slice(0, theirs.indexOf('Line 6'));
  const fd = fs.openSync(file(), 'w');
  fs.writeSync(fd, half);
  await sleep(1000);
  await session.driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  await sleep(1500);
  fs.writeSync(fd, theirs.slice(half.length));
  fs.closeSync(fd);
  // A save swaps its file in before it checks what it replaced: the note's final text is waited for, not the first with the word.
  const saved = await waitFor(() => {
    const text = read();
    return text.includes('Ours.') && text.includes('Line 10 from the writer.') ? text : null;
  }, { timeoutMs: 8000, what: 'the save after the writer closed the note' });
  assert.equal(body(saved), 'First line of the note. Ours.\n\nMiddle paragraph.\n\nLast line.\n\n' + added);
  await waitFor(async () => (await shown()).includes('Line 10 from the writer.'), { what: 'the joined note shown' });
});

test('a restore from the Backup dialog keeps unsaved words, and Ctrl+S joins them with the restored note', async () => {
  const backedUp = BLOCK + BODY.replace('Last line.', 'Last line, from the backup.');
  fs.writeFileSync(file(), backedUp);
  await session.invoke('create_backup', { workspacePath: session.workspace, backupPath: path.join(session.workspace, 'backups', 'backup-before.zip') });
  fs.writeFileSync(file(), BLOCK + BODY);
  await openNote('ops/deploy.md');
  await waitFor(async () => (await shown()).includes('Last line.'), { timeoutMs: 5000, what: 'the note as it is now' });
  await typeAfter('First line of the note.', ' Ours.');
  const button = await session.driver.findElement(By.css('.toolbar button[title="Backup"]'));
  await waitFor(() => button.isEnabled(), { what: 'the Backup button' });
  await button.click();
  await waitFor(async () => (await session.driver.findElements(By.css('.backup-item'))).length > 0, { what: 'the backup listed' });
  await animationsDone(session.driver);
  await (await session.driver.findElement(By.css('.backup-item'))).click();
  await (await session.driver.findElement(By.xpath('//button[normalize-space(.)="Restore Selected"]'))).click();
  await waitFor(async () => (await script('return document.body.innerText')).includes('Backup restored successfully!'), { what: 'the restore message' });
  assert.equal(read(), backedUp);
  await (await session.driver.findElement(By.xpath('//button[normalize-space(.)="Cancel"]'))).click();
  await animationsDone(session.driver);
  assert.equal(await activePath(), 'ops/deploy.md');
  assert.ok((await shown()).includes('First line of the note. Ours.'));
  const saved = await saveAndWait('ops/deploy.md', read());
  assert.equal(body(saved), BODY.replace('First line of the note.', 'First line of the note. Ours.').replace('Last line.', 'Last line, from the backup.'));
  assert.deepEqual(alerts(), []);
});
