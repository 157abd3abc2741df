import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach, describe, expect, it } from 'vitest';
import { caretAfter, makeEditor, pressKey } from '../../test-support/editorHarness';
import { indentUnit } from './tabKeys';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

/** Selects from the start of `from` to the end of `to`, both in the first code block. */
function selectInCode(e: Editor, from: string, to: string): void {
  let start = -1;
  let text = '';
  e.state.doc.descendants((node, pos) => {
    if (start < 0 && node.type.name === 'codeBlock') [start, text] = [pos + 1, node.textContent];
    return start < 0;
  });
  const anchor = start + text.indexOf(from);
  const head = start + text.indexOf(to) + to.length;
  e.view.dispatch(e.state.tr.setSelection(TextSelection.create(e.state.doc, anchor, head)));
}

/** The HTML the editor gives for `html`. */
function htmlOf(html: string): string {
  const other = makeEditor(html);
  const shown = other.getHTML();
  other.destroy();
  return shown;
}

interface Row {
  name: string;
  html: string;
  place: (e: Editor) => void;
  shift?: boolean;
  /** The document after the key; none where Tab can do nothing there. */
  after?: string;
}

const END = '<p>end</p>';
const LIST = '<ul><li><p>only item</p></li></ul>';
const CODE_TABS = '<pre><code>if x:\n\ty\nz</code></pre>';
const CODE_SPACES = '<pre><code>if x:\n  y\n    w</code></pre>';

const ROWS: Row[] = [
  { name: 'a list item that cannot be indented', html: LIST, place: (e) => caretAfter(e, 'only item') },
  { name: 'Shift+Tab in a paragraph', html: '<p>plain</p>', place: (e) => caretAfter(e, 'pla'), shift: true },
  { name: 'a heading', html: '<h2>Title</h2>', place: (e) => caretAfter(e, 'Title') },
  {
    name: 'the second list item is indented under the first',
    html: '<ul><li><p>a</p></li><li><p>b</p></li></ul>',
    place: (e) => caretAfter(e, 'b'),
    after: '<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul>',
  },
  {
    name: 'code without indented lines takes a tab at the caret',
    html: '<pre><code>ab</code></pre>',
    place: (e) => caretAfter(e, 'a'),
    after: '<pre><code>a\tb</code></pre>',
  },
  {
    name: 'code indented with spaces takes its fewest spaces',
    html: CODE_SPACES,
    place: (e) => caretAfter(e, 'if x:'),
    after: '<pre><code>if x:  \n  y\n    w</code></pre>',
  },
  {
    name: 'code inside a list item: the code is indented, not the item',
    html: '<ul><li><p>a</p></li><li><p>b</p><pre><code>c</code></pre></li></ul>',
    place: (e) => selectInCode(e, 'c', ''),
    after: '<ul><li><p>a</p></li><li><p>b</p><pre><code>\tc</code></pre></li></ul>',
  },
  {
    name: 'lines selected in code are each indented',
    html: CODE_TABS,
    place: (e) => selectInCode(e, 'x', 'y'),
    after: '<pre><code>\tif x:\n\t\ty\nz</code></pre>',
  },
  {
    name: 'Shift+Tab takes one indent off each selected line that has one',
    html: CODE_SPACES,
    place: (e) => selectInCode(e, 'if', 'w'),
    shift: true,
    after: '<pre><code>if x:\ny\n  w</code></pre>',
  },
  {
    name: 'Shift+Tab at a code line without indent',
    html: CODE_TABS,
    place: (e) => caretAfter(e, 'z'),
    shift: true,
  },
];

describe('Tab and Shift+Tab', () => {
  it.each(ROWS)('$name: the key stays in the editor', ({ html, place, shift, after }) => {
    // A paragraph last, which the editor would add after the first step.
    editor = makeEditor(html + END);
    place(editor);
    const before = editor.getHTML();
    expect(pressKey(editor, 'Tab', { shift })).toBe(true);
    expect(editor.getHTML()).toBe(after === undefined ? before : htmlOf(after + END));
  });

  it('a Tab in code is taken back by one undo', () => {
    editor = makeEditor(CODE_TABS + END);
    selectInCode(editor, 'if', 'z');
    const before = editor.getHTML();
    pressKey(editor, 'Tab');
    pressKey(editor, 'z', { ctrl: true });
    expect(editor.getHTML()).toBe(before);
  });

  it.each([
    ['plain', '\t'],
    ['a\n\tb\n    c', '\t'],
    ['a\n    b\n  c\n   \n', '  '],
    ['a\n' + ' '.repeat(12) + 'b', ' '.repeat(8)],
  ])('the indent of %j is %j', (code, unit) => {
    expect(indentUnit(code)).toBe(unit);
  });
});
