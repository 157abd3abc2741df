// Edits across blocks through the real opening, keys and Ctrl+S: each saves the blocks it touched
// alone, in the note's own forms, and what it saves reopens to the document the editor held.
import type { Editor as TiptapEditor, JSONContent } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { CellSelection } from '@tiptap/pm/tables';
import { describe, expect, it } from 'vitest';
import { pressKey, typeText } from '../test-support/editorHarness';
import { useNoteRoundTrip, type Edit } from '../test-support/noteRoundTrip';

const { openAndSave } = useNoteRoundTrip();

/** The caret at the start or the end of `text`, in the first text block that holds it. */
const caretAt = (text: string, side: 'start' | 'end') => (editor: TiptapEditor) => {
  let at = -1;
  editor.state.doc.descendants((node, pos) => {
    if (at < 0 && node.isTextblock && node.textContent.includes(text)) at = pos + 1 + node.textContent.indexOf(text) + (side === 'end' ? text.length : 0);
  });
  if (at < 0) throw new Error(`no block holds ${text}`);
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)));
};
const press = (key: string) => (editor: TiptapEditor) => void pressKey(editor, key);
const type = (text: string) => (editor: TiptapEditor) => typeText(editor, text);
/** Selects from the start of `from` to the end of `to`, each in the first text block that holds it. */
const select = (from: string, to: string) => (editor: TiptapEditor) => {
  caretAt(from, 'start')(editor);
  const anchor = editor.state.selection.from;
  caretAt(to, 'end')(editor);
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, anchor, editor.state.selection.from)));
};
/** A selection from the start of `from` to the end of `to` as the view takes one the window made (words selected by keys). */
const selectInWindow = (from: string, to: string) => (editor: TiptapEditor) => {
  select(from, to)(editor);
  const { $anchor, $head } = editor.state.selection;
  const made = editor.view.someProp('createSelectionBetween', (between) => between(editor.view, $anchor, $head));
  if (made) editor.view.dispatch(editor.state.tr.setSelection(made));
};
/** Selects the cells from the one that holds `from` to the one that holds `to`, as Shift+arrows across cells do. */
const selectCells = (from: string, to: string) => (editor: TiptapEditor) => {
  const cellOf = (text: string) => {
    caretAt(text, 'start')(editor);
    const { $from } = editor.state.selection;
    return $from.before($from.depth - 1);
  };
  editor.view.dispatch(editor.state.tr.setSelection(CellSelection.create(editor.state.doc, cellOf(from), cellOf(to))));
};
const paste = (text: string) => (editor: TiptapEditor) => void editor.view.pasteText(text);
const shortcut = (key: string) => (editor: TiptapEditor) => void pressKey(editor, key, { ctrl: true });
const steps = (...all: ((editor: TiptapEditor) => void)[]): Edit => (editor) => all.forEach((step) => step(editor));

const isEmpty = (node: JSONContent | undefined) => node?.type === 'paragraph' && !node.content;

/** Text with the blanks at the inner edges of its marks outside them: Markdown cannot hold them there. */
function blanksOutOfMarks(content: JSONContent[]): JSONContent[] {
  const out: JSONContent[] = [];
  const push = (text: string, marks: JSONContent['marks']) => {
    if (!text) return;
    const last = out[out.length - 1];
    if (!marks && last?.type === 'text' && !last.marks) last.text += text;
    else out.push(marks ? { type: 'text', text, marks } : { type: 'text', text });
  };
  for (const child of content) {
    if (child.type === 'text' && !child.marks?.length) {
      push(child.text ?? '', undefined);
      continue;
    }
    if (child.type !== 'text' || child.marks!.some((mark) => mark.type === 'code')) {
      out.push({ ...child });
      continue;
    }
    const [, lead, core, trail] = /^(\s*)([\s\S]*?)(\s*)$/.exec(child.text ?? '')!;
    push(lead, undefined);
    push(core, child.marks);
    push(trail, undefined);
  }
  return out;
}

/** A text block without the blanks at its edges, which Markdown cannot hold there. */
function trimmed(node: JSONContent): JSONContent {
  if (!node.content) return node;
  if (!node.content.some((child) => child.type === 'text')) return { ...node, content: node.content.map(trimmed) };
  const content = blanksOutOfMarks(node.content);
  const [first, last] = [content[0], content[content.length - 1]];
  if (first.type === 'text') first.text = first.text?.trimStart();
  if (last.type === 'text') last.text = last.text?.trimEnd();
  return { ...node, content };
}

/**
 * The document as the note holds it: without the empty paragraphs the editor adds (before an
 * image, at the end after a block that is not a paragraph), the empty-line marker's no-break space as the empty paragraph it stands
 * for, and no blanks at a text block's edges or at a mark's inner edges.
 */
function seen(doc: JSONContent): JSONContent[] {
  const blocks = (doc.content ?? [])
    .map((node) => (node.type === 'paragraph' && node.content?.length === 1 && node.content[0].text === '\u00a0' ? { type: 'paragraph', attrs: node.attrs } : node))
    .filter((node, i, all) => !(isEmpty(node) && all[i + 1]?.type === 'image'))
    .map(trimmed);
  // Opening adds one at the end only after a block that is not a paragraph.
  if (isEmpty(blocks[blocks.length - 1]) && blocks[blocks.length - 2]?.type !== 'paragraph') blocks.pop();
  return blocks;
}

const TABLE = '| a | b |\n|---|---|\n| c1 | `d\\|1` |\n|  e1 | f1 |\n\nAfter para.';

const ROWS: { name: string; body: string; edit: Edit; saved: string }[] = [
  {
    name: 'two lists around a paragraph joined by Backspace: still two lists, the second as read',
    body: '- a1\n- b1\n\nPara\n\n- c1\n- d1\n\nend',
    edit: steps(caretAt('Para', 'start'), press('Backspace')),
    saved: '- a1\n- b1Para\n\n<!-- -->\n\n- c1\n- d1\n\nend',
  },
  {
    name: 'two lists around a heading joined by Backspace',
    body: '- a1\n- b1\n\n## Head\n\n- c1\n- d1\n\nend',
    edit: steps(caretAt('Head', 'start'), press('Backspace')),
    saved: '- a1\n- b1Head\n\n<!-- -->\n\n- c1\n- d1\n\nend',
  },
  {
    name: 'a heading between two indented code blocks joined into the first: the second keeps its lines',
    body: '    a\n    b\n\n## Head\n\n    c\n\n    d\n\nend',
    edit: steps(caretAt('b', 'end'), press('Delete')),
    saved: '    a\n    bHead\n\n<!-- -->\n\n    c\n\n    d\n\nend',
  },
  {
    name: 'a heading between fenced and indented code joined into the fence',
    body: '```\na\n```\n\n## Head\n\n    c\n\nend',
    edit: steps(caretAt('a', 'end'), press('Delete')),
    saved: '```\naHead\n```\n\n    c\n\nend',
  },
  {
    name: 'a heading between indented and fenced code joined into the first',
    body: '    a\n\n## Head\n\n```\nc\n```\n\nend',
    edit: steps(caretAt('a', 'end'), press('Delete')),
    saved: '    aHead\n\n```\nc\n```\n\nend',
  },
  {
    name: 'an item lifted out of a loose numbered list: the items after it keep their lines and numbers',
    body: '1. one __b__\n\n2. two\n\n3. three __c__ [ref]\n\n4. four\n\n[ref]: http://x.invalid/',
    edit: steps(caretAt('two', 'start'), press('Backspace')),
    saved: '1. one __b__\n\ntwo\n\n3. three __c__ [ref]\n\n4. four\n\n[ref]: http://x.invalid/',
  },
  {
    name: 'a paragraph joined to the one before: both as written, two spaces beside bold kept',
    body: 'one\n\ntwo **x**,  and three',
    edit: steps(caretAt('one', 'end'), press('Delete')),
    saved: 'onetwo **x**,  and three',
  },
  {
    name: 'a joined paragraph typed into: its wrapped, indented line and reference link as written',
    body: 'one\n\ntwo\n   wrapped [a] _x_\n\n[a]: http://a.invalid/',
    edit: steps(caretAt('one', 'end'), press('Delete'), type('Z')),
    saved: 'oneZtwo\n   wrapped [a] _x_\n\n[a]: http://a.invalid/',
  },
  {
    name: 'a paragraph joined into code before more code: the code keeps its closing fence',
    body: '```js\nfoo()\n```\n\nConverts it.\n\n```js\nbar()\n```',
    edit: steps(caretAt('foo()', 'end'), press('Delete')),
    saved: '```js\nfoo()Converts it.\n```\n\n```js\nbar()\n```',
  },
  {
    name: 'an image taken out by Backspace, then a word: the empty paragraph left is kept',
    body: 'A para\n\n![alt](http://x.invalid/a.png)\n\nB para',
    edit: steps(caretAt('B para', 'start'), press('Backspace'), type('zq20a')),
    saved: 'A para\n\n<!-- vardik-empty-line -->\n\nzq20aB para',
  },
  {
    name: 'Enter at the end of the last paragraph: the empty paragraph made is kept',
    body: 'A\n\nB',
    edit: steps(caretAt('B', 'end'), press('Enter')),
    saved: 'A\n\nB\n\n<!-- vardik-empty-line -->',
  },
  {
    name: 'Delete at the end of a list before the empty line that ends the note: nothing changes',
    body: 'A\n\n- a\n- b',
    edit: steps(caretAt('b', 'end'), press('Delete')),
    saved: 'A\n\n- a\n- b',
  },
  {
    name: 'Delete at the end of a list before an empty line: that line goes, no empty item is made',
    body: '- a\n  - b\n\n<!-- vardik-empty-line -->\n\nC',
    edit: steps(caretAt('b', 'end'), press('Delete')),
    saved: '- a\n  - b\n\nC',
  },
  {
    name: 'Enter right before a line break of raw HTML: the break starts the new paragraph',
    body: "<p align='center'>first line<br>Zed line</p>\n\nUnder the HTML.",
    edit: steps(caretAt('first line', 'end'), press('Enter')),
    saved: "<p align='center'>first line</p>\n\n<br>Zed line\n\nUnder the HTML.",
  },
  {
    name: 'Enter right after Shift+Enter: the break ends the line',
    body: 'a\n\nEnd',
    edit: steps(caretAt('a', 'end'), (editor) => void pressKey(editor, 'Enter', { shift: true }), press('Enter'), type('b')),
    saved: 'a<br>\n\nb\n\nEnd',
  },
  {
    name: 'the last list item lifted out: the empty paragraph after it, now after a paragraph, is kept',
    body: 'A\n\n- b',
    edit: steps(caretAt('b', 'end'), (editor) => void pressKey(editor, 'Tab', { shift: true })),
    saved: 'A\n\nb\n\n<!-- vardik-empty-line -->\n',
  },
  {
    name: 'Delete at the end of a paragraph before an image, which changes nothing shown',
    body: 'A para\n\n![](http://x.invalid/a.png)\n\nB para',
    edit: steps(caretAt('A para', 'end'), press('Delete')),
    saved: 'A para\n\n![](http://x.invalid/a.png)\n\nB para',
  },
  {
    name: 'Enter in a pipe table cell, then a word: the line break in its row, the other rows as read',
    body: '| a | b |\n|:--|--:|\n| c1 | `d` |\n|  e1 | f1 |',
    edit: steps(caretAt('c1', 'end'), press('Enter'), type('word')),
    saved: '| a | b |\n|:--|--:|\n| c1<br>word | `d` |\n|  e1 | f1 |',
  },
  {
    name: 'edits in two rows of a pipe table with underscore emphasis: the rows written anew keep the underscores',
    body: '| a | b |\n|---|---|\n| c1 | __d__ and _e_ |\n| e1 | f1 |\n\nAfter',
    edit: steps(caretAt('c1', 'end'), type('w'), caretAt('f1', 'end'), type('z')),
    saved: '| a | b |\n|---|---|\n| c1w | __d__ and _e_ |\n| e1 | f1z |\n\nAfter',
  },
  {
    name: 'Ctrl+I across several blocks: their reference links, indented wrapped lines, line break and definitions as written, the emphasis a block uses',
    body: 'First [a] para\nwrapped here.\n\n[a]: http://a.invalid/\n\nSecond para\n  indented wrap.\n\nThird<br>\nafter _break_.\n\nFourth.',
    edit: steps(select('First', 'Third'), shortcut('i')),
    saved: '*First [a] para\nwrapped here.*\n\n[a]: http://a.invalid/\n\n*Second para\n  indented wrap.*\n\n_Third_<br>\nafter _break_.\n\nFourth.',
  },
  {
    name: 'Ctrl+B on bold text takes its own delimiters off',
    body: 'Keep __this__ and *that* [a].\n\n[a]: http://a.invalid/',
    edit: steps(select('this', 'this'), shortcut('b')),
    saved: 'Keep this and *that* [a].\n\n[a]: http://a.invalid/',
  },
  {
    name: 'Ctrl+B over the end of a wrapped line whose next one starts with code: the line end between them stays one',
    body: 'we have defined a function\n`add_one` that adds one.',
    edit: steps(select('defined', 'function'), shortcut('b')),
    saved: 'we have **defined a function**\n`add_one` that adds one.',
  },
  {
    name: 'Ctrl+I over the end of a wrapped line whose next one starts with a link',
    body: 'read the\n[guide](http://a.invalid/) first.',
    edit: steps(select('read', 'the'), shortcut('i')),
    saved: '*read the*\n[guide](http://a.invalid/) first.',
  },
  {
    name: 'a paragraph split by Enter, then typed into: both parts keep the forms they were written in',
    body: 'one __b__ and more _c_ text [a]\n  wrapped on.\n\n[a]: http://a.invalid/',
    edit: steps(caretAt('and', 'end'), press('Enter'), type('Y')),
    saved: 'one __b__ and\n\nY more _c_ text [a]\n  wrapped on.\n\n[a]: http://a.invalid/',
  },
  {
    name: 'two paragraphs pasted into one whose line ends in a blank: the part after them keeps the blank',
    body: 'one\ntwo \nthree',
    edit: steps(caretAt('on', 'end'), (editor) => void editor.commands.insertContent('<p>P1</p><p>P2</p>')),
    saved: 'on\n\nP1\n\nP2\n\ne\ntwo \nthree',
  },
  {
    name: 'a paragraph split at its start right after a closing tag the editor does not show: the new one after the tag',
    body: 'Intro.\n\n<Listing a="1">\n\n```rust\nx\n```\n\n</Listing>\n\nAs our\nstart.',
    edit: steps(caretAt('As our', 'start'), type('Z'), press('Enter')),
    saved: 'Intro.\n\n<Listing a="1">\n\n```rust\nx\n```\n\n</Listing>\n\nZ\n\nAs our\nstart.',
  },
  {
    name: 'a paragraph joined by Backspace into code that a closing tag the editor does not show ends: the tag stays after the code',
    body: 'Intro.\n\n<Listing a="1">\n\n```rust\nx\n```\n\n</Listing>\n\nAs our\nstart.\n\nEnd.',
    edit: steps(caretAt('As our', 'start'), press('Backspace')),
    saved: 'Intro.\n\n<Listing a="1">\n\n```rust\nxAs our\nstart.\n```\n\n</Listing>\n\nEnd.',
  },
  {
    name: 'code between tags the editor does not show joined into the paragraph before, then the paragraph after split: the tags stay together',
    body: 'Intro.\n\n<Listing a="1">\n\n```rust\nx\n```\n\n</Listing>\n\nNotice this one\nis the end.',
    edit: steps(caretAt('x', 'start'), press('Backspace'), caretAt('the en', 'end'), press('Enter')),
    saved: 'Intro.x\n\n<Listing a="1">\n\n</Listing>\n\nNotice this one\nis the en\n\nd.',
  },
  {
    name: 'two lines pasted into a paragraph: the part after them keeps its lines as written, a blank before a line end too',
    body: 'Intro.\n\nmodified on the repository, run \ncomposer install.',
    edit: steps(caretAt('on the', 'end'), paste('X\nY')),
    saved: 'Intro.\n\nmodified on theX\n\nY repository, run \ncomposer install.',
  },
  {
    name: 'a selection deleted, then Ctrl+I over a word with the blank and line end around it: the blank starting the wrapped line kept',
    body: 'what the\n`Config` is doing with the values.',
    edit: steps(select('Config', 'with the'), press('Delete'), select(' the', 'the\n'), shortcut('i')),
    saved: 'what *the*\n values.',
  },
  {
    name: 'a selection deleted leaving two blanks, then Ctrl+I over a word and the blank after it: both blanks kept',
    body: 'and check whether\na value is, to an array.',
    edit: steps(select('whether', 'to'), press('Delete'), select('heck ', 'heck '), shortcut('i')),
    saved: 'and c*heck*  an array.',
  },
  {
    name: 'an item split by Enter: the new item, written anew, keeps its runs of blanks',
    body: '- one and  two  more\n- last',
    edit: steps(caretAt('one', 'end'), press('Enter')),
    saved: '- one\n- and  two  more\n- last',
  },
  {
    name: 'an item with a list inside sunk by Tab where the note puts nested lists four in: both lists as far in as the note puts them',
    body: '* a\n* b\n    * c\n\nEnd',
    edit: steps(caretAt('b', 'end'), press('Tab')),
    saved: '* a\n    * b\n        * c\n\nEnd',
  },
  {
    name: 'an item sunk by Tab in a tight list: the new nested list takes the list\'s marker, stands right below the text, and its link keeps its address as written',
    body: '- [Meta](#meta)\n- [Zastrzeżenie](#Zastrzeżenie)\n\nPara',
    edit: steps(caretAt('Zastrzeżenie', 'end'), press('Tab')),
    saved: '- [Meta](#meta)\n  - [Zastrzeżenie](#Zastrzeżenie)\n\nPara',
  },
  {
    name: 'an item of a loose list split by Enter: the code right below the list stays right below it',
    body: '- a\n\n- b c\n\n- d\n```sh\ncode\n```\n\nEnd',
    edit: steps(caretAt('b', 'end'), press('Enter')),
    saved: '- a\n\n- b\n\n- c\n\n- d\n```sh\ncode\n```\n\nEnd',
  },
  {
    name: 'emphasis put on in a paragraph that uses underscores, then Enter: its emphasis keeps them, the new takes them, an encoded address stays encoded',
    body: 'Rust cares a _lot_ about [café](https://x.invalid/caf%C3%A9)\nthe code. At the same time, if we can\nexperiment here.\n\nNext',
    edit: steps(select('if', 'can'), shortcut('i'), caretAt('can', 'end'), press('Enter')),
    saved: 'Rust cares a _lot_ about [café](https://x.invalid/caf%C3%A9)\nthe code. At the same time, _if we can_\n\nexperiment here.\n\nNext',
  },
  {
    name: 'text typed in code in an item of a loose list, then its first line joined to the text above: the line now on a blank one keeps the item\'s indent, the list stays loose',
    body: '- Other\n\n- When:\n\n  ```md\n  ### Prim\n\n  | a |\n  ```',
    edit: steps(caretAt('| a |', 'end'), type(' zq'), caretAt('### Prim', 'start'), press('Backspace')),
    saved: '- Other\n\n- When:### Prim\n\n  ```md\n\n  | a | zq\n  ```',
  },
  {
    name: 'Enter at the end of code: the empty line it adds is kept',
    body: 'Para.\n\n```sh\nls -la\n```\n\nAfter.',
    edit: steps(caretAt('ls -la', 'end'), press('Enter')),
    saved: 'Para.\n\n```sh\nls -la\n\n```\n\nAfter.',
  },
  {
    name: 'the whole text of code deleted: the empty code block stays, as an empty fence',
    body: 'Para.\n\n```sh\nls -la\n```\n\nAfter.',
    edit: steps(select('ls -la', 'ls -la'), press('Delete')),
    saved: 'Para.\n\n```sh\n\n```\n\nAfter.',
  },
  {
    name: 'an empty code block made: written as an empty fence',
    body: 'Para.\n\nAfter.',
    edit: steps(caretAt('Para.', 'end'), press('Enter'), (editor) => void editor.commands.setCodeBlock()),
    saved: 'Para.\n\n```\n```\n\nAfter.',
  },
  {
    name: 'the whole text of indented code made a blank: the code block stays',
    body: 'Para.\n\n    ls -la\n\nAfter.',
    edit: steps(select('ls -la', 'ls -la'), type(' ')),
    saved: 'Para.\n\n```\n \n```\n\nAfter.',
  },
  {
    name: 'the last line of code emptied to its blanks: the line and its blanks stay',
    body: 'Para.\n\n```\na\n  b\n```\n\nEnd.',
    edit: steps(caretAt('  b', 'end'), (editor) => void editor.view.dispatch(editor.state.tr.delete(editor.state.selection.from - 1, editor.state.selection.from))),
    saved: 'Para.\n\n```\na\n  \n```\n\nEnd.',
  },
  {
    name: 'two lines pasted into a pipe table cell: one row, the lines joined by a line break',
    body: TABLE,
    edit: steps(caretAt('c1', 'end'), paste('x\ny')),
    saved: '| a | b |\n|---|---|\n| c1x<br>y | `d\\|1` |\n|  e1 | f1 |\n\nAfter para.',
  },
  {
    name: 'a mark made and a row taken out in a pipe table with a line under it and divider-like rows: a pipe table still, the other rows as read',
    body: '| a | b |\n| --- | --- |\n| <code>`^</code> | c |\n| --- | --- |\n| d | e |\n{: .x}\n\nAfter',
    edit: steps(select('e', 'e'), shortcut('b'), caretAt('`^', 'end'), (editor) => void editor.commands.deleteRow()),
    saved: '| a | b |\n| --- | --- |\n| --- | --- |\n| d | **e** |\n{: .x}\n\nAfter',
  },
  {
    name: 'a selection deleted from a header cell into a body cell: every cell stays in its row, a pipe table still',
    body: TABLE,
    edit: steps(select('b', 'c'), press('Backspace')),
    saved: '| a |  |\n|---|---|\n| 1 | `d\\|1` |\n|  e1 | f1 |\n\nAfter para.',
  },
  {
    name: 'text typed, pasted or Enter pressed over a selection from one row into the next: each row keeps its cells',
    body: '| a | b |\n|---|---|\n| c1 | d1 |\n| e1 | f1 |\n| g1 | h1 |\n| i1 | j1 |\n| k1 | l1 |\n\nAfter',
    edit: steps(select('1', 'e'), type('Z'), select('h', 'i'), paste('Y'), select('j', 'k'), press('Enter')),
    saved: '| a | b |\n|---|---|\n| cZ |  |\n| 1 | f1 |\n| g1 | Y |\n| 1 | <br> |\n| 1 | l1 |\n\nAfter',
  },
  {
    name: 'text typed over selected cells: they are emptied and the text stands in the first, a pipe table still',
    body: TABLE,
    edit: steps(selectCells('c1', 'e1'), type('Z')),
    saved: '| a | b |\n|---|---|\n| Z | `d\\|1` |\n|  | f1 |\n\nAfter para.',
  },
  {
    name: 'a selection deleted from a body cell to the paragraph after the table: the rows keep their cells',
    body: TABLE,
    edit: steps(select('f1', 'Aft'), press('Delete')),
    saved: '| a | b |\n|---|---|\n| c1 | `d\\|1` |\n|  e1 |  |\n\ner para.',
  },
  {
    name: 'a row added to a pipe table: the other rows and the delimiter row as read',
    body: TABLE,
    edit: steps(caretAt('c1', 'end'), (editor) => void editor.commands.addRowAfter()),
    saved: '| a | b |\n|---|---|\n| c1 | `d\\|1` |\n|  |  |\n|  e1 | f1 |\n\nAfter para.',
  },
  {
    name: 'a row added to an aligned pipe table, and one with a cell emptied: both padded to its columns',
    body: '| Stream   | Description   |\n| ---      | ---           |\n| `Read`   | Data emitter  |\n| *Both*                   |\n| `Write`  | Data receiver |\n{: .x}\n\nAfter.',
    edit: steps(caretAt('Read', 'end'), (editor) => void editor.commands.addRowAfter(), select('Data receiver', 'Data receiver'), press('Delete')),
    saved: '| Stream   | Description   |\n| ---      | ---           |\n| `Read`   | Data emitter  |\n|          |               |\n| *Both*                   |\n| `Write`  |               |\n{: .x}\n\nAfter.',
  },
  {
    name: 'a row added to an aligned pipe table with a pipe in a code span: the new row padded to its columns',
    body: '| Code       | Say   |\n| ----       | ----  |\n| `|a|`      | Pipe  |\n| b          | Bee   |\n\nAfter.',
    edit: steps(caretAt('Bee', 'end'), (editor) => void editor.commands.addRowAfter()),
    saved: '| Code       | Say   |\n| ----       | ----  |\n| `|a|`      | Pipe  |\n| b          | Bee   |\n|            |       |\n\nAfter.',
  },
  {
    name: 'Enter, then Ctrl+B, over a selection from a cell into the next row: the cells between made bold, the table keeps its shape',
    body: '| one | two |\n|---|---|\n| three | four |\n| five | six |\n\nEnd',
    edit: steps(selectInWindow('four', 'five'), press('Enter'), shortcut('b')),
    saved: '| one | two |\n|---|---|\n| **three** | **four** |\n| **five** | **six** |\n\nEnd',
  },
  {
    name: 'a cell made italic and a row added in a pipe table written with underscores: the edited row takes them',
    body: '| a | b |\n|---|---|\n| _c_ | d |\n\nAfter.',
    edit: steps(select('d', 'd'), shortcut('i'), (editor) => void editor.commands.addRowAfter()),
    saved: '| a | b |\n|---|---|\n| _c_ | _d_ |\n|  |  |\n\nAfter.',
  },
  {
    name: 'a row taken out of a pipe table',
    body: TABLE,
    edit: steps(caretAt('c1', 'end'), (editor) => void editor.commands.deleteRow()),
    saved: '| a | b |\n|---|---|\n|  e1 | f1 |\n\nAfter para.',
  },
  {
    name: 'a row taken out of a pipe table after a line break and blanks made in a cell: the blanks after the break kept',
    body: TABLE,
    edit: steps(caretAt('c1', 'end'), press('Enter'), type(' w'), caretAt('f1', 'end'), (editor) => void editor.commands.deleteRow()),
    saved: '| a | b |\n|---|---|\n| c1<br> w | `d\\|1` |\n\nAfter para.',
  },
  {
    name: 'a deletion from a cell to the end of the paragraph after the table: no text stands after the row\'s last pipe',
    body: TABLE,
    edit: steps(select('f1', 'After para.'), press('Delete')),
    saved: '| a | b |\n|---|---|\n| c1 | `d\\|1` |\n|  e1 |  |',
  },
];

describe('an edit across blocks', () => {
  it.each(ROWS)('$name', async ({ body, edit, saved }) => {
    const first = await openAndSave(body, edit);
    expect(first.saved).toBe(saved);
    const again = await openAndSave(first.saved);
    expect(seen(again.opened)).toEqual(seen(first.edited));
  });
});
