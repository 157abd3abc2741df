// A note written by hand elsewhere, in the real program: a link to another note, a link on
// inline code and two code spans on two wrapped lines show as written, and typing then Ctrl+S
// keeps them, and the front-matter lines of another tool, in the file.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { By, Key } from 'selenium-webdriver';
import { startSessionWithNotes, waitFor } from '../harness.mjs';

const NOTE = 'staging-e2e';
const T = '2026-01-01T00:00:00.000Z';
const OTHER_TOOL = 'weight: 10\nintro: |\n  Staging, hunk by hunk.\ntags:\n  - git\n  - staging';
const BLOCK = `---\nid: w1\ntitle: ${NOTE}\nverified: false\nfavorite: false\ncreated: ${T}\nupdated: ${T}\n${OTHER_TOOL}\n---\n`;
const BODY = [
  '# Staging',
  '',
  'Read [the basics](basics.md#staging) first. [`tmux`](https://github.com/tmux/tmux) keeps the',
  'session open, and `git add`',
  '`-p` stages hunk by hunk.',
  '',
].join('\n');

let session;
let notesDir;

before(async () => {
  session = await startSessionWithNotes({ [`${NOTE}.md`]: BLOCK + BODY, 'basics.md': `${BLOCK.replace(NOTE, 'basics')}# Basics\n` });
  ({ notesDir } = session);
});
after(async () => { await session?.close(); });

const script = (code) => session.driver.executeScript(code);
const fileText = () => fs.readFileSync(path.join(notesDir, `${NOTE}.md`), 'utf8');

test('links to a note and on inline code, and wrapped code spans, show and save as written', async () => {
  const { driver } = session;
  await driver.findElement(By.css(`.file-tree-item[data-path="${NOTE}.md"]`)).click();
  await waitFor(() => script('return !!document.querySelector(".editor-surface")?.editor'), { what: 'the editor' });
  // Past the later focus of a just opened note.
  await new Promise((resolve) => setTimeout(resolve, 400));
  const shown = await script(`const s = document.querySelector('.editor-surface');
    return {
      links: [...s.querySelectorAll('a')].map((a) => [a.getAttribute('href'), a.innerHTML]),
      text: s.querySelector('p').innerText,
    };`);
  assert.deepEqual(shown.links, [['basics.md#staging', 'the basics'], ['https://github.com/tmux/tmux', '<code>tmux</code>']]);
  // The soft line end between the two code spans stays where the note has it.
  assert.match(shown.text, /\bgit add\n-p stages hunk by hunk\.$/);

  // A click on the link to the other note neither navigates the page nor leaves the note.
  const address = await script('return location.href');
  await driver.findElement(By.css('.editor-surface a[href="basics.md#staging"]')).click();
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await script('return location.href'), address);
  assert.equal(await script('return document.querySelectorAll(".editor-surface a").length'), 2);

  const before = fileText();
  await script('document.querySelector(".editor-surface").editor.commands.focus("end")');
  await driver.actions().sendKeys(' Done.').keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  const saved = await waitFor(() => (fileText() !== before ? fileText() : null), { timeoutMs: 5000, what: 'the note written' });
  const [, block, body] = /^---\n([\s\S]*?)\n---\n([\s\S]*)$/.exec(saved);
  assert.ok(block.endsWith(`\n${OTHER_TOOL}`), block);
  assert.match(block, /\nupdated: (?!2026-01-01T00:00:00.000Z)/);
  assert.ok(body.includes('[the basics](basics.md#staging)'), body);
  assert.ok(body.includes('[`tmux`](https://github.com/tmux/tmux)'), body);
  assert.match(body, /`git add`\s`-p` stages hunk by hunk\. Done\.\n$/);
});
