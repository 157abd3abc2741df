// Opening a note in the real program: the view is at its top and what the user types first goes
// to the start of the first block as plain text, not into the code span that ends the note.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { startSessionWithNotes, waitFor } from '../harness.mjs';

const NOTE = 'opening-e2e';
const NAMED = 'deploy-e2e';
const T = '2026-01-01T00:00:00.000Z';
const BLOCK = `---\nid: o1\ntitle: ${NOTE}\nverified: false\nfavorite: false\ncreated: ${T}\nupdated: ${T}\n---\n`;
const FILLER = Array.from({ length: 60 }, (_, i) => `- Step ${i}: \`echo {{step_${i}}}\``).join('\n');
const LAST = "`echo '{{checksum}}  {{path/to/file}}' | shasum --check`";
const BODY = `# shasum\n\n> Check <file> against its sum.\n\n${FILLER}\n\n${LAST}\n`;

let session;
let notesDir;

beforeEach(async () => {
  session = await startSessionWithNotes({
    [`${NOTE}.md`]: BLOCK + BODY,
    [`${NAMED}.md`]: BLOCK.replace(NOTE, NAMED) + '# deploy.sh\n\nRuns the release.\n',
  });
  ({ notesDir } = session);
});
afterEach(async () => { await session?.close(); session = undefined; });

const script = (code) => session.driver.executeScript(code);
const fileText = (name = NOTE) => fs.readFileSync(path.join(notesDir, `${name}.md`), 'utf8');

test('a note ending in inline code opens at its top, and typing then Ctrl+S writes plain text at the start', async () => {
  const { driver } = session;
  await driver.findElement(By.css(`.file-tree-item[data-path="${NOTE}.md"]`)).click();
  await waitFor(() => script('return !!document.querySelector(".editor-surface")?.editor'), { what: 'the editor' });
  // Past the later focus of a just opened note.
  await new Promise((resolve) => setTimeout(resolve, 400));
  const view = await script(`
    const c = document.querySelector('.editor-content');
    return { top: c.scrollTop, scrolls: c.scrollHeight > c.clientHeight + 100, focused: document.activeElement?.classList.contains('editor-surface') };`);
  assert.deepEqual(view, { top: 0, scrolls: true, focused: true });
  const before = fileText();
  await driver.actions().sendKeys('Typed ').keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  const saved = await waitFor(() => (fileText() !== before ? fileText() : null), { timeoutMs: 5000, what: 'the note written' });
  const body = saved.slice(saved.indexOf('\n---\n') + 5);
  // Only the heading typed into is written anew.
  assert.equal(body, BODY.replace('# shasum', '# Typed shasum'));
  assert.equal(await script('return document.querySelector(".editor-content").scrollTop'), 0);
});

test('a heading that ends in a file name opens as written, and stays so through typing and Ctrl+S', async () => {
  const { driver } = session;
  await script('const s = document.querySelector(".editor-surface"); if (s) s.dataset.previous = "1";');
  await driver.findElement(By.css(`.file-tree-item[data-path="${NAMED}.md"]`)).click();
  await waitFor(() => script('return !!document.querySelector(".editor-surface:not([data-previous])")?.editor'), { what: 'the editor' });
  await new Promise((resolve) => setTimeout(resolve, 400));
  assert.deepEqual(await script(`const s = document.querySelector('.editor-surface');
    return [s.querySelector('h1')?.textContent, s.querySelectorAll('a').length];`), ['deploy.sh', 0]);
  const before = fileText(NAMED);
  await script('document.querySelector(".editor-surface").editor.commands.focus("end")');
  await driver.actions().sendKeys('Then check.').keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  const saved = await waitFor(() => (fileText(NAMED) !== before ? fileText(NAMED) : null), { timeoutMs: 5000, what: 'the note written' });
  const body = saved.slice(saved.indexOf('\n---\n') + 5);
  assert.ok(body.startsWith('# deploy.sh\n\nRuns the release.'), body.slice(0, 120));
  assert.ok(body.includes('Then check.'), body);
});
