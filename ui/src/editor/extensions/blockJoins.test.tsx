// Delete at a block's end and Backspace at the next one's start, through the real opening and
// saving: what the save writes opens to the document the editor held.
import type { Editor } from '@tiptap/core';
import { describe, expect, it } from 'vitest';
import { TextSelection } from '@tiptap/pm/state';
import { caretAfter, pressKey } from '../../test-support/editorHarness';
import { useNoteRoundTrip, type Edit } from '../../test-support/noteRoundTrip';

const { openAndSave } = useNoteRoundTrip();

const deleteAfter = (text: string): Edit => (editor) => {
  caretAfter(editor, text);
  pressKey(editor, 'Delete');
};
/** Backspace at the start of the first text block that starts with `text`. */
const backspaceBefore = (text: string): Edit => (editor: Editor) => {
  let at = -1;
  editor.state.doc.descendants((node, pos) => {
    if (at < 0 && node.isTextblock && node.textContent.startsWith(text)) at = pos + 1;
    return at < 0;
  });
  editor.commands.setTextSelection(at);
  pressKey(editor, 'Backspace');
};

/** Deletes from the first block's `from`th character to the `to`th of the second block. */
const deleteAcross = (from: number, to: number): Edit => (editor) => {
  const second = 1 + editor.state.doc.child(0).nodeSize;
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 1 + from, second + to)));
  pressKey(editor, 'Delete');
};

/** Ctrl+B over the first block's first `count` characters. */
const boldStart = (count: number): Edit => (editor) => {
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 1, 1 + count)));
  pressKey(editor, 'b', { ctrl: true });
};

const CODE = '```\na\n  b\n\nc\n```';

const ROWS: { name: string; body: string; edit: Edit; saved: string }[] = [
  { name: 'Delete after a heading: the code gives its first line', body: `## Title\n\n${CODE}`, edit: deleteAfter('Title'), saved: '## Titlea\n\n```\n  b\n\nc\n```' },
  { name: 'Backspace at the start of code after a heading', body: `## Title\n\n${CODE}`, edit: backspaceBefore('a\n'), saved: '## Titlea\n\n```\n  b\n\nc\n```' },
  { name: 'Delete after a paragraph before code', body: `Para\n\n${CODE}\n\nEnd`, edit: deleteAfter('Para'), saved: 'Paraa\n\n```\n  b\n\nc\n```\n\nEnd' },
  { name: 'code of one line joins whole', body: 'Para\n\n```\none\n```\n\nEnd', edit: deleteAfter('Para'), saved: 'Paraone\n\nEnd' },
  { name: 'a selection deleted from a heading into code: the code left stays code', body: `## Title\n\n${CODE}`, edit: deleteAcross(3, 1), saved: '## Tit\n\n```\n  b\n\nc\n```' },
  { name: 'a selection deleted from a heading into code: the code left keeps its language', body: '## Title\n\n```go\na\n  b\n```', edit: deleteAcross(3, 1), saved: '## Tit\n\n```go\n  b\n```' },
  { name: 'a selection deleted from a heading into wrapped lines: their line ends are spaces', body: '## Title\n\nwrapped one\n  line two', edit: deleteAcross(2, 2), saved: '## Tiapped one line two' },
  { name: 'a selection deleted from a paragraph into code: the code left stays code', body: `Para\n\n${CODE}`, edit: deleteAcross(1, 1), saved: 'P\n\n```\n  b\n\nc\n```' },
  { name: 'a heading takes a code line with runs of blanks', body: '## Title\n\n```\n  res:  {\nz\n```', edit: deleteAfter('Title'), saved: '## Title  res:  {\n\n```\nz\n```' },
  { name: 'a heading that took a code line, made bold: the run of blanks after the bold kept', body: '## Title\n\n```\n  res\nz\n```', edit: (editor) => [deleteAfter('Title'), boldStart(5)].forEach((step) => step(editor)), saved: '## **Title**  res\n\n```\nz\n```' },
  {
    name: 'a heading takes lines of pipes with their runs of blanks and emphasis as written',
    body: '### Ranges\n\n| _`a`_ `m`   | x |\n| _`b`_ `^m`  | y |\n\nEnd',
    edit: deleteAfter('Ranges'),
    saved: '### Ranges| _`a`_ `m`   | x | | _`b`_ `^m`  | y |\n\nEnd',
  },
  { name: 'a heading takes wrapped lines with spaces', body: '## Title\n\nwrapped *one*\nline two\n\nEnd', edit: deleteAfter('Title'), saved: '## Titlewrapped *one* line two\n\nEnd' },
];

describe('a join of two blocks', () => {
  it.each(ROWS)('$name', async ({ body, edit, saved }) => {
    const first = await openAndSave(body, edit);
    expect(first.saved).toBe(saved);
    const again = await openAndSave('', undefined, first.written);
    expect(again.opened).toEqual(first.edited);
  });
});
