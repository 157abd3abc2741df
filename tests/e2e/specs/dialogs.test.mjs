// The settings, backup and export dialogs and the session lock, driven through the page
// against the real native side.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, test } from 'node:test';
import { PNG } from 'pngjs';
import { By, Key } from 'selenium-webdriver';
import { animationsDone, startSessionWithNotes, waitFor } from '../harness.mjs';

const NOTE_TEXT = 'kubectl rollout status deployment/web';
const NOTE = [
  '---',
  'id: 6f1c2b3a-0000-4000-8000-000000000001',
  'title: Deploy: web/api',
  'platform: linux',
  'created: 2026-03-01T08:00:00.000Z',
  'updated: 2026-03-01T08:00:00.000Z',
  '---',
  '',
  '# Rollout',
  '',
  NOTE_TEXT,
  '',
  '<script>window.__exported = true</script>',
  '',
].join('\n');

let session;
let driver;
let workspace;
let notePath;

// Dialogs load on first use: wait for what is looked for.
const find = (locator) =>
  waitFor(async () => (await driver.findElements(locator))[0], { timeoutMs: 10000, what: String(locator) });
const css = (selector) => find(By.css(selector));
const byText = (selector, text) => find(By.xpath(`//${selector}[normalize-space(.)=${JSON.stringify(text)}]`));
const pageText = () => driver.executeScript('return document.body.innerText');

async function waitForText(pattern, what) {
  try {
    return await waitFor(async () => pattern.test(await pageText()), { timeoutMs: 15000, what });
  } catch (error) {
    error.message += `\npage: ${await pageText()}\n${session.log()}`;
    throw error;
  }
}

async function toolbarButton(title) {
  const button = await css(`.toolbar button[title="${title}"]`);
  await waitFor(async () => button.isEnabled(), { what: `the ${title} button to be enabled` });
  return button;
}

beforeEach(async () => {
  session = await startSessionWithNotes({ 'ops/deploy.md': NOTE }, { settings: { language: 'en' } });
  ({ driver, workspace } = session);
  notePath = path.join(session.notesDir, 'ops', 'deploy.md');
  await waitForText(/No note selected/, 'the working layout');
});
afterEach(async () => { await session?.close(); session = undefined; });

async function openTheNote() {
  const folder = await css('.file-tree-item[data-path="ops"]');
  if ((await folder.getAttribute('aria-expanded')) !== 'true') await folder.click();
  await (await css('.file-tree-item[data-path="ops/deploy.md"]')).click();
  await waitForText(/Rollout/, 'the note in the editor');
}

/** Clicks a button that opens a dialog, and waits until the dialog stands still. */
async function openDialog(button) {
  await button.click();
  await waitFor(async () => (await driver.findElements(By.css('.dialog-overlay'))).length > 0, { what: 'the dialog' });
  await animationsDone(driver);
}

async function closeDialog() {
  await animationsDone(driver);
  await (await css('.dialog-close')).click();
  await waitFor(async () => (await driver.findElements(By.css('.dialog-overlay'))).length === 0, { what: 'the dialog to close' });
}

test('the settings dialog commits a typed autosave interval when the field is left', async () => {
  await openDialog(await css('.toolbar button[aria-label="Settings"]'));
  const field = await css('#settings-autosave');
  // The dialog fills in the default image folder when it opens, and the re-render that follows
  // puts back what the page last saw in the field. The driver's clear() raises no input event,
  // so the page would not have seen it: the text is selected and typed over instead.
  await waitFor(async () => (await (await css('#settings-image-dir')).getAttribute('value')) !== '', { what: 'the image folder filled in' });
  await field.click();
  await driver.actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).sendKeys('7').perform();
  await (await css('#settings-backups')).click();
  await waitFor(async () => (await field.getAttribute('value')) === '10', { what: 'the clamped value' });
  const stored = await waitFor(() => {
    const settings = JSON.parse(fs.readFileSync(path.join(workspace, 'settings.json'), 'utf8'));
    return settings.autoSaveInterval === 10 ? settings : null;
  }, { what: 'settings.json to hold 10' });
  assert.equal(stored.imageSavePath, path.join(workspace, 'images'));
  await closeDialog();
});

test('the image clean-up lists an image no note refers to and deletes it after the confirmation', async () => {
  const orphan = path.join(workspace, 'images', 'orphan.png');
  fs.mkdirSync(path.dirname(orphan), { recursive: true });
  fs.writeFileSync(orphan, PNG.sync.write(new PNG({ width: 2, height: 2 })));
  await openDialog(await css('.toolbar button[aria-label="Settings"]'));
  await openDialog(await byText('button', 'Clean up images'));
  const row = await css('.img-cleanup-item');
  assert.equal(await row.findElement(By.css('.img-cleanup-path')).getAttribute('textContent'), 'images/orphan.png');
  await row.click();
  await (await byText('button', 'Delete (1)')).click();
  await (await css('.img-cleanup-confirm .btn-danger')).click();
  await waitForText(/No orphaned images found/, 'the emptied list');
  assert.equal(fs.existsSync(orphan), false);
  await (await byText('button', 'Cancel')).click();
  await closeDialog();
});

test('exports the open note as HTML without its script, and as PDF with its text', async () => {
  await openTheNote();
  const html = path.join(session.dir, 'exported.html');
  const pdf = path.join(session.dir, 'exported.pdf');
  session.dialogs.push(html, pdf);

  await openDialog(await toolbarButton('Export'));
  await (await css('.export-dialog .btn-primary')).click();
  await waitForText(/Exported to: .*exported\.html/, 'the HTML export');
  const document = fs.readFileSync(html, 'utf8');
  assert.ok(document.includes(NOTE_TEXT), 'the note text is in the HTML file');
  assert.ok(!document.includes('__exported'), 'the raw script is not');

  await (await css('#export-format option[value="pdf"]')).click();
  await (await css('.export-dialog .btn-primary')).click();
  await waitForText(/Exported to: .*exported\.pdf/, 'the PDF export');
  const text = execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' });
  assert.ok(text.includes(NOTE_TEXT), text);

  const saves = session.dialogs.requests().filter((r) => r.kind === 'save').map((r) => r.request);
  assert.equal(saves[0].defaultPath, 'Deploy_ web_api.html');
  assert.equal(saves[1].defaultPath, 'Deploy_ web_api.pdf');
  await closeDialog();
});

test('creates a backup, lists it, and restores the workspace from it', async () => {
  await openDialog(await toolbarButton('Backup'));
  await (await byText('button', 'Create Backup')).click();
  await waitForText(/Backup created:\n.*backup-.*\.zip/, 'the backup message');
  const backups = fs.readdirSync(path.join(workspace, 'backups'));
  assert.equal(backups.length, 1);
  const row = await css('.backup-item');
  assert.equal(await row.findElement(By.css('.backup-name')).getAttribute('textContent'), backups[0]);

  fs.writeFileSync(notePath, 'overwritten after the backup');
  await row.click();
  await (await byText('button', 'Restore Selected')).click();
  await waitForText(/Backup restored successfully!/, 'the restore message');
  assert.equal(fs.readFileSync(notePath, 'utf8'), NOTE);
  await closeDialog();
});

test('locks the session with a copied code and unlocks it with that code only', async () => {
  await (await css('.toolbar button[aria-label="SecMode: OFF (click to enable)"]')).click();
  const digits = await waitFor(async () => (await driver.findElements(By.css('.secmode-code-digit'))).length === 6 &&
    driver.findElements(By.css('.secmode-code-digit')), { what: 'the code window' });
  const code = (await Promise.all(digits.map((d) => d.getAttribute('textContent')))).join('');
  assert.match(code, /^[1-9]\d{5}$/);
  await (await byText('button', 'Copy Code')).click();
  await waitFor(async () => (await driver.findElements(By.css('.lock-overlay'))).length === 1, { what: 'the lock' });
  await waitFor(async () => (await driver.findElements(By.css('.secmode-modal-overlay'))).length === 0, { what: 'the code window closed' });

  const activeClass = () => driver.executeScript('return document.activeElement.className');
  await waitFor(async () => /otp-input/.test(await activeClass()), { what: 'the first box to have focus' });
  await driver.executeScript(`
    window.__searchRequests = 0;
    window.addEventListener('vardik:focus-global-search', () => { window.__searchRequests += 1; });`);
  await driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
  assert.match(await activeClass(), /otp-input/, 'Ctrl+F leaves the focus in the lock');
  assert.equal(await driver.executeScript('return window.__searchRequests'), 0, 'and asks for no search');

  const wrong = code === '999999' ? '100000' : String(Number(code) + 1);
  // Keys go wherever the focus is: each digit moves it on to the next box.
  await driver.actions().sendKeys(wrong, Key.ENTER).perform();
  await waitFor(async () => (await driver.findElements(By.css('.lock-overlay-error'))).length === 1, { what: 'the error' });
  assert.equal(await (await css('.otp-input')).getAttribute('value'), '');

  await waitFor(async () => /otp-input/.test(await activeClass()), { what: 'the focus back on the boxes' });
  await driver.actions().sendKeys(code, Key.ENTER).perform();
  await waitFor(async () => (await driver.findElements(By.css('.lock-overlay'))).length === 0,
                { timeoutMs: 5000, what: 'the lock to lift' });
  // Unlocked, the page's own shortcut works again.
  await driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
  await waitFor(() => driver.executeScript("return document.activeElement.matches('.toolbar-search input')"),
                { what: 'Ctrl+F to focus the search box' });
});
