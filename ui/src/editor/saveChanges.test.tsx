// A save writes what the user changed and nothing else: a note written by other tools, through
// the real opening, one edit and Ctrl+S; each row states the whole file the save writes.
import { TextSelection } from '@tiptap/pm/state';
import { describe, expect, it } from 'vitest';
import { caretAfter, pressKey, typeText } from '../test-support/editorHarness';
import { useNoteRoundTrip, type Edit } from '../test-support/noteRoundTrip';

const { openAndSave } = useNoteRoundTrip();

const BLOCK = '---\ntitle: Deploy notes\nid: d1\ntags: [ops, Archived]\nweight: 10\ncreated: 2026-01-01T00:00:00.000Z\nupdated: 2026-01-01T00:00:00.000Z\n---\n';
// What every save makes of the block: `updated` renewed in place, the keys it lacks at its end.
const SAVED_BLOCK = BLOCK.replace(/updated: .*\n/, 'updated: NOW\n').replace('---\n', '').replace(/---\n$/, 'verified: false\nfavorite: false\n---\n');
const savedBlock = `---\n${SAVED_BLOCK}`;

const NOTE = [
  'Deploy notes',
  '============',
  '',
  'This page is wrapped at a column, as *many* editors write it, and links to',
  '[[Release checklist]] and [the guide][guide].',
  '',
  '* first bullet',
  '* second bullet',
  '\t* nested with a tab',
  '* third bullet',
  '',
  '| flag | meaning |',
  '|------|---------|',
  '| `-x` | extract |',
  '',
  '<!-- a comment -->',
  '',
  '> [!warning]',
  '> Never run this on a Friday.',
  '>',
  '> Second quoted paragraph.',
  '',
  '    indented code',
  '    more code',
  '',
  'EDIT-ME paragraph that the test types into,',
  'wrapped over two lines.',
  '',
  '![[diagram.png]]',
  '',
  'Last paragraph, with a hello_world_name in it.',
  '',
  '[guide]: https://example.org/guide',
  '',
].join('\n');

const LISTS = ['1. one', '2. two', '3. three', '', '- [ ] open', '- [x] done', ''].join('\n');

const HTML = ['<details>', '<summary>Summary</summary>', '', 'Hidden text.', '', '</details>', '', 'Press <kbd>C</kbd> to copy.', '', 'Inline ![icon](icon.png) in text.', ''].join('\n');
const SPAN = ['- a <span class="filename">b</span> c', '- d', ''].join('\n');
const BREAK = ['Roses are red,  ', 'violets are blue.', '', 'Another _one_.', ''].join('\n');
const AROUND = ['Intro _one_.', '', '* one', '* two', '', 'Last _word_.', ''].join('\n');
const TABS = ['-\twget', '\t-\tnested', '-\tjq', ''].join('\n');
const EMPTY_ITEMS = ['1.', '2. two', '', '- one', '-', '', '- ```', '  ls', '  ```', '', '>', '', 'Text.', ''].join('\n');
const HEADS = ['### Steps', 'Text right under it.', '#### Next', ''].join('\n');
const TIGHT = ['# Title', 'Some _text_ under it.', '', '* bread', '    * rye', '* coffee', '', '- loose one', '', '- loose two', ''].join('\n');

const typeAfter = (text: string, typed: string): Edit => (editor) => {
  caretAfter(editor, text);
  typeText(editor, typed);
};
const press = (text: string, key: string): Edit => (editor) => {
  caretAfter(editor, text);
  pressKey(editor, key);
};
/** Deletes the top-level block or list item whose text holds `text`. */
const deleteBlock = (text: string, depth = 0): Edit => (editor) => {
  caretAfter(editor, text);
  const $ = editor.state.selection.$from;
  editor.view.dispatch(editor.state.tr.delete($.before(depth + 1), $.after(depth + 1)));
};
const pressBefore = (text: string, key: string): Edit => (editor) => {
  caretAfter(editor, text);
  const { from } = editor.state.selection;
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from - text.length)));
  pressKey(editor, key);
};
const joinBefore = (text: string): Edit => pressBefore(text, 'Backspace');
const toggleBox = (text: string): Edit => (editor) => {
  caretAfter(editor, text);
  const $ = editor.state.selection.$from;
  const item = $.node($.depth - 1);
  editor.view.dispatch(editor.state.tr.setNodeMarkup($.before($.depth - 1), undefined, { ...item.attrs, checked: !item.attrs.checked }));
};

/** The note with some of its lines replaced: [first line, count, ...new lines]. */
function noteWith(body: string, ...changes: [number, number, ...string[]][]): string {
  const lines = body.split('\n');
  for (const [at, count, ...added] of [...changes].sort((a, b) => b[0] - a[0])) lines.splice(at, count, ...added);
  return lines.join('\n');
}

interface Row {
  name: string;
  body: string;
  edit?: Edit;
  saved: string;
}

const ROWS: Row[] = [
  { name: 'no edit', body: NOTE, saved: NOTE },
  { name: 'an edit taken back', body: NOTE, edit: (e) => (typeAfter('EDIT-ME', 'x')(e), pressKey(e, 'z', { ctrl: true })), saved: NOTE },
  { name: 'typing in a paragraph', body: NOTE, edit: typeAfter('EDIT-ME', ' NEW'), saved: noteWith(NOTE, [25, 1, 'EDIT-ME NEW paragraph that the test types into,']) },
  { name: 'typing in a list item', body: NOTE, edit: typeAfter('third', ' NEW'), saved: noteWith(NOTE, [9, 1, '* third NEW bullet']) },
  { name: 'typing in a nested list item', body: NOTE, edit: typeAfter('nested', ' NEW'), saved: noteWith(NOTE, [8, 1, '\t* nested NEW with a tab']) },
  {
    name: 'typing in a table cell',
    body: NOTE,
    edit: typeAfter('extract', ' NEW'),
    saved: noteWith(NOTE, [13, 1, '| `-x` | extract NEW |']),
  },
  { name: 'typing in a heading', body: NOTE, edit: typeAfter('Deploy', ' NEW'), saved: noteWith(NOTE, [0, 1, 'Deploy NEW notes']) },
  { name: 'typing in a code block', body: NOTE, edit: typeAfter('more code', ' NEW'), saved: noteWith(NOTE, [23, 1, '    more code NEW']) },
  { name: 'typing in a quote', body: NOTE, edit: typeAfter('Second quoted', ' NEW'), saved: noteWith(NOTE, [20, 1, '> Second quoted NEW paragraph.']) },
  {
    name: 'a paragraph inserted',
    body: NOTE,
    edit: (e) => (press('two lines.', 'Enter')(e), typeText(e, 'Inserted.')),
    saved: noteWith(NOTE, [27, 0, '', 'Inserted.']),
  },
  { name: 'a paragraph split', body: NOTE, edit: press('EDIT-ME', 'Enter'), saved: noteWith(NOTE, [25, 1, 'EDIT-ME', '', 'paragraph that the test types into,']) },
  {
    name: 'two paragraphs joined',
    body: NOTE,
    edit: joinBefore('Last'),
    saved: noteWith(NOTE, [28, 3, '![[diagram.png]]Last paragraph, with a hello_world_name in it.']),
  },
  { name: 'a paragraph deleted', body: NOTE, edit: deleteBlock('EDIT-ME'), saved: noteWith(NOTE, [25, 3]) },
  { name: 'a list item deleted', body: NOTE, edit: deleteBlock('first bullet', 1), saved: noteWith(NOTE, [6, 1]) },
  { name: 'an ordered list\'s first item deleted: the next one gives the start', body: LISTS, edit: deleteBlock('one', 1), saved: noteWith(LISTS, [0, 2, '1. two']) },
  { name: 'an item added at the end of an ordered list', body: LISTS, edit: (e) => (press('three', 'Enter')(e), typeText(e, 'four')), saved: noteWith(LISTS, [3, 0, '4. four']) },
  { name: 'a task ticked', body: LISTS, edit: toggleBox('open'), saved: noteWith(LISTS, [4, 1, '- [x] open']) },
  { name: 'typing between raw HTML and an image in a line of text', body: HTML, edit: typeAfter('Press', ' NEW'), saved: noteWith(HTML, [7, 1, 'Press NEW <kbd>C</kbd> to copy.']) },
  { name: 'typing in a list item with a span that shows nothing', body: SPAN, edit: typeAfter('a', ' NEW'), saved: noteWith(SPAN, [0, 1, '- a NEW <span class="filename">b</span> c']) },
  { name: 'typing in text right under a heading', body: TIGHT, edit: typeAfter('Some', ' NEW'), saved: noteWith(TIGHT, [1, 1, 'Some NEW _text_ under it.']) },
  { name: 'typing in a heading right over text', body: TIGHT, edit: typeAfter('Title', ' NEW'), saved: noteWith(TIGHT, [0, 1, '# Title NEW']) },
  {
    name: 'a paragraph inserted between a heading and its text',
    body: TIGHT,
    edit: (e) => (press('Title', 'Enter')(e), typeText(e, 'Inserted.')),
    saved: noteWith(TIGHT, [1, 0, '', 'Inserted.', '']),
  },
  {
    name: 'an empty paragraph inserted under a heading: raw HTML ends only at a blank line, so one follows it',
    body: HEADS,
    edit: pressBefore('Text', 'Enter'),
    saved: noteWith(HEADS, [1, 0, '', '<!-- vardik-empty-line -->', '']),
  },
  {
    name: 'an item split above its nested list: the list stays tight, the nested item takes the list\'s marker and stands as far in as the note put it',
    body: TIGHT,
    edit: (e) => (press('bread', 'Enter')(e), typeText(e, 'new')),
    saved: noteWith(TIGHT, [4, 1, '* new', '    * rye']),
  },
  { name: 'typing in an item of a loose list', body: TIGHT, edit: typeAfter('loose one', ' NEW'), saved: noteWith(TIGHT, [7, 1, '- loose one NEW']) },
  { name: 'typing in an item with a tab after its marker: its nested list is kept', body: TABS, edit: typeAfter('wget', ' NEW'), saved: noteWith(TABS, [0, 1, '-\twget NEW']) },
  {
    name: 'typing in a note with empty list items and quotes, and an item that starts with code',
    body: EMPTY_ITEMS,
    edit: typeAfter('Text', ' NEW'),
    saved: noteWith(EMPTY_ITEMS, [12, 1, 'Text NEW.']),
  },
  {
    name: 'a paragraph split before its line break: the break starts the new paragraph, the next paragraph is kept',
    body: BREAK,
    edit: press('red,', 'Enter'),
    saved: noteWith(BREAK, [0, 2, 'Roses are red,', '', '<br>violets are blue.']),
  },
  {
    name: 'a paragraph deleted above a list, an item added and the text below changed: the list is written item by item',
    body: AROUND,
    edit: (e) => (deleteBlock('Intro')(e), press('two', 'Enter')(e), typeText(e, 'three'), typeAfter('Last', ' NEW')(e)),
    saved: noteWith(AROUND, [0, 2], [4, 0, '* three'], [5, 1, 'Last NEW _word_.']),
  },
];

describe('a save of a note written by other tools', () => {
  it.each(ROWS)('$name', async ({ body, edit, saved }) => {
    const { written } = await openAndSave(body, edit, BLOCK + body);
    expect(written.replace(/^updated: .*$/m, 'updated: NOW')).toBe(savedBlock + saved);
  });
});
