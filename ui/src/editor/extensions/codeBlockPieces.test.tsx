// A long code block is shown in pieces, each its own element, while the document, its HTML, a
// copy and the save see one block with its text.
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach, describe, expect, it } from 'vitest';
import { markdownToEditorHtml } from '../../note/markdownToHtml';
import { makeEditor as makeBareEditor, pressKey, typeText } from '../../test-support/editorHarness';
import { useNoteRoundTrip } from '../../test-support/noteRoundTrip';
import { seededRandom } from '../../test-support/seededRandom';
import { CODE_PIECE_CLASS, LAZY_PIECE_CLASS, PIECE_LINES, PIECED_BLOCK_CLASS } from './codeBlockPieces';

const logLines = (count: number) => Array.from({ length: count }, (_, i) => `04:00:${i % 60} GET /api/items/${i} 200`);
const fenced = (lines: readonly string[]) => `Before.\n\n\`\`\`\n${lines.join('\n')}\n\`\`\`\n\nAfter.`;

const pieces = (editor: Editor) => [...editor.view.dom.querySelectorAll<HTMLElement>(`pre code .${CODE_PIECE_CLASS}`)];
const codeText = (editor: Editor) => {
  let text = '';
  editor.state.doc.descendants((node) => {
    if (node.type.name === 'codeBlock') text = node.textContent;
  });
  return text;
};
const codeStart = (editor: Editor) => {
  let start = -1;
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name === 'codeBlock') start = pos + 1;
  });
  return start;
};

/** A block in pieces, and only such a block, is marked for the style sheet that stacks them. */
function expectMarkedBlocks(editor: Editor): void {
  for (const pre of editor.view.dom.querySelectorAll('pre')) {
    expect(pre.classList.contains(PIECED_BLOCK_CLASS)).toBe(pre.querySelector(`.${CODE_PIECE_CLASS}`) !== null);
  }
}

/** Every piece after the first starts with the line feed before its first line and none ends with one; each holds at most twice the lines it is cut at, and together they are the block's text. */
function expectPiecesOf(editor: Editor): void {
  expectMarkedBlocks(editor);
  const shown = pieces(editor).map((piece) => piece.textContent ?? '');
  // A block short enough is one element.
  if (shown.length === 0) shown.push(editor.view.dom.querySelector('pre code')?.textContent ?? '');
  expect(shown.join('')).toBe(codeText(editor));
  shown.forEach((text, i) => {
    if (i > 0) expect(text.startsWith('\n')).toBe(true);
    if (i < shown.length - 1) expect(text.endsWith('\n')).toBe(false);
    expect(text.split('\n').length - 1).toBeLessThanOrEqual(2 * PIECE_LINES);
  });
}

const { openAndSave } = useNoteRoundTrip();

const made: Editor[] = [];
const makeEditor = (html: string) => {
  made.push(makeBareEditor(html));
  return made[made.length - 1];
};
afterEach(() => {
  made.splice(0).forEach((editor) => editor.destroy());
});

describe('a long code block', () => {
  const lines = logLines(5 * PIECE_LINES);
  const body = fenced(lines);

  it('is shown in pieces of its lines, while its HTML and a copy of it are those of one block', () => {
    const editor = makeEditor(markdownToEditorHtml(body));
    expect(pieces(editor).length).toBe(5);
    expectPiecesOf(editor);
    expect(editor.view.dom.querySelectorAll('pre').length).toBe(1);
    expect(editor.getHTML()).toContain(`<pre class="code-block"><code>${lines.join('\n')}</code></pre>`);
    const start = codeStart(editor);
    const slice = editor.state.doc.slice(start + 10, start + codeText(editor).length - 10);
    const copied = editor.view.serializeForClipboard(slice);
    expect(copied.text).toBe(codeText(editor).slice(10, -10));
    expect(copied.dom.querySelector(`.${CODE_PIECE_CLASS}`)).toBeNull();
  });

  it('saves a key typed into its first line as that line alone changed', async () => {
    const typedAtTop = (editor: Editor) => {
      const at = codeStart(editor) + lines[0].length;
      editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)));
      typeText(editor, ' x');
      expect(pieces(editor)[0].textContent?.startsWith(`${lines[0]} x\n`)).toBe(true);
      expectPiecesOf(editor);
    };
    const { saved } = await openAndSave(body, typedAtTop);
    expect(saved).toBe(fenced([`${lines[0]} x`, ...lines.slice(1)]));
  });

  // The view rewrites what it cannot match: a change must leave the later pieces' elements be.
  it.each<[string, (editor: Editor, start: number) => void]>([
    ['a key', (editor, start) => editor.view.dispatch(editor.state.tr.insertText('x', start + 3 * PIECE_LINES * 30))],
    ['a line feed', (editor, start) => editor.view.dispatch(editor.state.tr.insertText('\n', start + 3 * PIECE_LINES * 30))],
    ['eight pieces deleted', (editor, start) => editor.view.dispatch(editor.state.tr.delete(start + 100, start + 100 + 8 * PIECE_LINES * 30))],
    ['eight pieces typed over', (editor, start) => editor.view.dispatch(editor.state.tr.insertText('x', start + 100, start + 100 + 8 * PIECE_LINES * 30))],
    ['eight pieces deleted and brought back by an undo', (editor, start) => {
      editor.view.dispatch(editor.state.tr.delete(start + 100, start + 100 + 8 * PIECE_LINES * 30));
      editor.commands.undo();
    }],
  ])('keeps the elements of the pieces after %s', (_case, change) => {
    const editor = makeEditor(markdownToEditorHtml(fenced(logLines(20 * PIECE_LINES))));
    const before = pieces(editor);
    const texts = before.map((piece) => piece.firstChild);
    change(editor, codeStart(editor));
    expectPiecesOf(editor);
    const after = pieces(editor);
    const kept = after.slice(-10);
    expect(kept).toEqual(before.slice(-10));
    expect(kept.map((piece) => piece.firstChild)).toEqual(texts.slice(-10));
  });

  // Left out of layout while out of sight, a piece keeps the size it was last laid out at.
  it('is laid out whole once, while the pieces cut from lines put in later are left out of sight at once', async () => {
    const editor = makeEditor(markdownToEditorHtml(body));
    const lazy = () => pieces(editor).map((piece) => piece.classList.contains(LAZY_PIECE_CLASS));
    expect(lazy()).toEqual([false, false, false, false, false]);
    await new Promise((shown) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(shown))));
    expect(lazy()).toEqual([true, true, true, true, true]);
    const before = pieces(editor);
    editor.view.dispatch(editor.state.tr.insertText(`${logLines(3 * PIECE_LINES).join('\n')}\n`, codeStart(editor) + 2 * PIECE_LINES * 30));
    expectPiecesOf(editor);
    expect(pieces(editor).length).toBeGreaterThan(before.length);
    expect(lazy().every(Boolean)).toBe(true);
  });

  it('takes a character typed over a selection across pieces as typed, and leaves one inside a piece to the web view', () => {
    const editor = makeEditor(markdownToEditorHtml(body));
    const start = codeStart(editor);
    const select = (from: number, to: number) => editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, start + from, start + to)));
    select(5, 10);
    expect(pressKey(editor, 'y')).toBe(false);
    const across = codeText(editor).length - 20;
    select(10, across);
    expect(pressKey(editor, 'y')).toBe(true);
    expect(codeText(editor)).toBe(`${lines.join('\n').slice(0, 10)}y${lines.join('\n').slice(across)}`);
    expect(editor.state.selection.head).toBe(start + 11);
    expectPiecesOf(editor);
  });

  it('stays in whole lines of bounded size through edits anywhere in it', () => {
    const editor = makeEditor(markdownToEditorHtml(body));
    const random = seededRandom(49);
    for (let round = 0; round < 60; round += 1) {
      const start = codeStart(editor);
      const size = codeText(editor).length;
      const from = start + random.int(size + 1);
      const to = Math.min(start + size, from + random.pick([0, 0, 1, 40, 5000, 20000]));
      const text = random.pick(['x', '\n', '', `${logLines(3 * PIECE_LINES).join('\n')}\n`, 'a\nb']);
      editor.view.dispatch(text ? editor.state.tr.insertText(text, from, to) : editor.state.tr.delete(from, to));
      expectPiecesOf(editor);
    }
  });

  it('is one element again once it is short', () => {
    const editor = makeEditor(markdownToEditorHtml(body));
    const start = codeStart(editor);
    editor.view.dispatch(editor.state.tr.delete(start + lines[0].length, start + codeText(editor).length));
    expect(pieces(editor).length).toBe(0);
    expect(editor.view.dom.querySelector('pre code')?.textContent).toBe(lines[0]);
    expectMarkedBlocks(editor);
  });

  it('leaves the pieces of the block next to one that changes', () => {
    const fence = `\`\`\`\n${lines.join('\n')}\n\`\`\``;
    const editor = makeEditor(markdownToEditorHtml(`${fence}\n\n${fence}`));
    const blocks = () => [...editor.view.dom.querySelectorAll('pre')];
    const piecesIn = (pre: Element) => [...pre.querySelectorAll(`.${CODE_PIECE_CLASS}`)];
    expect(blocks().map((pre) => piecesIn(pre).length)).toEqual([5, 5]);
    const first = piecesIn(blocks()[0]);
    // The second block, made one line: its mark goes, the first block's stays.
    const start = codeStart(editor);
    editor.view.dispatch(editor.state.tr.delete(start + lines[0].length, start + codeText(editor).length));
    expect(piecesIn(blocks()[0])).toEqual(first);
    expect(piecesIn(blocks()[1])).toEqual([]);
    expectMarkedBlocks(editor);
  });
});
