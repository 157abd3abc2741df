// A note written by other tools, in the real window: a plain Ctrl+S changes only its update
// time, and one word typed into one wrapped paragraph changes only that paragraph, which stays
// one paragraph on its lines: the web view's line breaks in typed text make no hard break.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { startSessionWithNotes, waitFor } from '../harness.mjs';

const NOTE = 'deploy-notes';
const BLOCK = '---\ntitle: Deploy notes\nid: d1\ntags: [ops, Archived]\nweight: 10\nverified: false\nfavorite: false\ncreated: 2026-01-01T00:00:00.000Z\nupdated: 2026-01-01T00:00:00.000Z\n---\n';
const BODY = [
  'Deploy notes',
  '============',
  '',
  'This page is wrapped at a column, as *many* editors write it, and links to',
  '[[Release checklist]] and [the guide][guide].',
  '',
  '* first bullet',
  '* second bullet',
  '\t* nested with a tab',
  '',
  '| flag | meaning |',
  '|------|---------|',
  '| `-x` | extract |',
  '',
  '<!-- a comment -->',
  '',
  '> [!warning]',
  '> Never run this on a Friday.',
  '',
  'EDIT-ME paragraph that the test types into,',
  'wrapped over two lines.',
  '',
  'Last paragraph, with a hello_world_name in it.',
  '',
  '[guide]: https://example.org/guide',
  '',
].join('\n');

let session;
before(async () => {
  session = await startSessionWithNotes({ [`${NOTE}.md`]: BLOCK + BODY });
});
after(async () => {
  await session?.close();
});

const script = (code) => session.driver.executeScript(code);
const file = () => path.join(session.notesDir, `${NOTE}.md`);
const read = () => fs.readFileSync(file(), 'utf8');
/** The file's lines that are not those of `text`, each with its number. */
const changedLines = (from, to) => {
  const a = from.split('\n');
  const b = to.split('\n');
  return b.map((line, i) => (line === a[i] ? null : `${i}: ${line}`)).filter(Boolean);
};

async function save(before) {
  await session.driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  return waitFor(() => (read() !== before ? read() : null), { timeoutMs: 5000, what: 'the note written' });
}

test('a plain save changes only the update time; one word typed changes only its paragraph', async () => {
  const { driver } = session;
  await driver.findElement(By.css(`.file-tree-item[data-path="${NOTE}.md"]`)).click();
  await waitFor(() => script('return !!document.querySelector(".editor-surface")?.editor'), { what: 'the editor' });
  // Past the later focus of a just opened note.
  await new Promise((resolve) => setTimeout(resolve, 400));

  const plain = await save(BLOCK + BODY);
  assert.deepEqual(changedLines(BLOCK + BODY, plain).map((line) => line.replace(/updated: .*/, 'updated: …')), ['8: updated: …']);

  await script(`const editor = document.querySelector('.editor-surface').editor;
    let at = -1;
    editor.state.doc.descendants((node, pos) => {
      if (at < 0 && node.isTextblock && node.textContent.includes('EDIT-ME')) at = pos + 1 + node.textContent.indexOf('EDIT-ME') + 7;
    });
    editor.commands.setTextSelection(at);
    editor.commands.focus();`);
  // Real keys: the web view edits the wrapped text itself.
  await driver.actions().sendKeys(' NEW').perform();
  const typed = await save(plain);
  const lines = changedLines(plain, typed);
  assert.equal(lines.length, 2, lines.join('\n'));
  assert.match(lines[0], /^8: updated: /);
  assert.equal(lines[1], '29: EDIT-ME NEW paragraph that the test types into,');
  assert.ok(typed.endsWith('EDIT-ME NEW paragraph that the test types into,\nwrapped over two lines.\n\nLast paragraph, with a hello_world_name in it.\n\n[guide]: https://example.org/guide\n'), typed);
});
