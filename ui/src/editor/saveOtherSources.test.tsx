// Notes as other tools write them, whose blocks the editor cannot all show as written: through
// the real opening, one edit and Ctrl+S, a save changes the lines of the edit and nothing else.
// Each row states the whole file the save writes.
import { describe, expect, it } from 'vitest';
import { caretAfter, pressKey, typeText } from '../test-support/editorHarness';
import { useNoteRoundTrip, type Edit } from '../test-support/noteRoundTrip';

const { openAndSave } = useNoteRoundTrip();

const BLOCK = [
  '---',
  'id: n1',
  'title: Note',
  'tags: [ops]',
  'verified: false',
  'favorite: false',
  'created: 2026-01-01T00:00:00.000Z',
  'updated: 2026-01-01T00:00:00.000Z',
  '---',
  '',
].join('\n');

const typeAfter = (text: string, typed: string): Edit => (editor) => {
  caretAfter(editor, text);
  typeText(editor, typed);
};

interface Row {
  name: string;
  /** The file as read. */
  file: string;
  edit: Edit;
  /** The file the save writes, its `updated` value as NOW. */
  written: string;
}

const withBlock = (body: string) => BLOCK + body;
// What a save makes anew in a block: its time, and for a block it adds, the note's id and creation.
const renewed = (text: string) => text.replace(/^(updated|created|id): .*?(\r?)$/gm, (line, key: string, cr: string) => (key === 'updated' || !BLOCK.includes(line) ? `${key}: X${cr}` : line));

const HTML_HEAD = [
  "<h1 align='center'>Devhints</h1>",
  "<blockquote align='center'>",
  'Cheat sheets for developers',
  '</blockquote>',
  '<br>',
  '',
  "<p align='center'>",
  "<a href='https://example.org/'><img src='images/screen.png' width=600></a>",
  '<br>',
  'A line of text under the picture.',
  '</p>',
  '',
  'Intro paragraph.',
  '',
].join('\n');

const OUTLINER = ['- first block', '\t- child with ![img](x.png)', '- ## Heading block', '\t- two', '\t- three', '- last block', ''].join('\n');

/** Types at the start of the `n`th text block of the document. */
const typeAtBlock = (n: number, typed: string): Edit => (editor) => {
  let at = -1;
  let k = 0;
  editor.state.doc.descendants((node, pos) => {
    if (node.isTextblock && k++ === n) at = pos + 1;
    return at < 0;
  });
  editor.commands.setTextSelection(at);
  typeText(editor, typed);
};
const typeAtEnd = (typed: string): Edit => (editor) => {
  editor.commands.focus('end');
  typeText(editor, typed);
};

const ICONS = ['- First item.', '- Browse the icons:', '  <div class="icon-search">', '    <input type="search" placeholder="Search icons">', '    <ol></ol>', '  </div>', '- Or download the font.', ''].join('\n');
const HTML_TABLE = ['<table>', '  <tr><td>one</td><td>two</td></tr>', '  <tr><td>three</td><td>four</td></tr>', '</table>', ''].join('\n');
const IMAGE_BLOCK = ['- first', '- ![img](x.png)', '\t- child one', '\t- child two', '- last', ''].join('\n');

// Anchors of every form, one left open, and a definition among them.
const ANCHORS = [
  '# Title', '', 'Middle para.', '', '<a name="namedlink"></a>', '', '<a id = idlink></a>', '', '<a id="myident" name="myname"/>', '',
  '<A href="https://example.com" id="HREFandID">Text</A>', '', '<p id="id-for-other-element"></p>', '', '<p name="name-for-other-element"></p>', '',
  '<input name="n" id="i">', '', '<a data-id="d">', '', '[goodref]: #namedlink', '', '## Invalid', '', '[Invalid](#x) text', '',
].join('\n');
// A docs page: cards in a div read as Markdown, a code annotation with definitions indented under it.
const DOCS = [
  '# Getting started', '', '<div class="grid cards" markdown>', '', '-   :material-clock:{ .lg .middle } __Set up in 5 minutes__', '', '    ---', '',
  '    Install with [`pip`](#) and get up', '    and running in minutes', '', '    [:octicons-arrow-right-24: Getting started][start]', '',
  '-   __It\'s just Markdown__', '', '    Focus on your content', '', '</div>', '', '``` yaml', 'theme:', '    - content.code.annotate # (1)!', '```', '',
  '1.  :man_raising_hand: I\'m a code annotation! I can contain `code`, __formatted', '    text__, images, ... basically anything.', '',
  '    [start]: getting-started.md', '    [other]: other.md', '', 'Last para.', '',
].join('\n');

const ROWS: Row[] = [
  {
    name: 'a line break alone in raw HTML, typed into',
    file: withBlock('Top.\n\n<br />\n\nEnd.\n'),
    edit: typeAtBlock(1, 'NEW'),
    written: withBlock('Top.\n\nNEW<br />\n\nEnd.\n'),
  },
  {
    name: 'a code fence left open at the end, a paragraph added after it: the fence is closed, the code kept',
    file: withBlock('Text.\n\n```\n'),
    edit: typeAtEnd('x'),
    written: withBlock('Text.\n\n```\n```\n\nx\n'),
  },
  {
    name: 'an icon search in raw HTML inside a list item, the item typed into',
    file: withBlock(ICONS),
    edit: typeAfter('Browse', ' NEW'),
    written: withBlock(ICONS.replace('Browse', 'Browse NEW')),
  },
  {
    name: 'a raw HTML table, typed into at the start of a cell',
    file: withBlock(HTML_TABLE),
    edit: typeAtBlock(2, 'NEW '),
    written: withBlock(HTML_TABLE.replace('three', 'NEW three')),
  },
  {
    name: 'an outliner block holding only an image, its child typed into',
    file: withBlock(IMAGE_BLOCK),
    edit: typeAfter('child one', ' NEW'),
    written: withBlock(IMAGE_BLOCK.replace('child one', 'child one NEW')),
  },
  {
    name: 'a list without items in raw HTML: the note opens as Markdown and only the edited line changes',
    file: withBlock('# Title\n\n<div>\n<ol></ol>\n</div>\n\nLast.\n'),
    edit: typeAfter('Last', ' NEW'),
    written: withBlock('# Title\n\n<div>\n<ol></ol>\n</div>\n\nLast NEW.\n'),
  },
  {
    name: 'raw HTML blocks, one around an image and text, above the paragraph typed into',
    file: withBlock(HTML_HEAD),
    edit: typeAfter('Intro', ' NEW'),
    written: withBlock(HTML_HEAD.replace('Intro paragraph.', 'Intro NEW paragraph.')),
  },
  {
    name: 'typing inside a raw HTML block\'s text: only the typed characters change, in its HTML',
    file: withBlock('<p align="center">\n  Small &amp; handy tools.\n</p>\n\nAfter.\n'),
    edit: typeAfter('Small', ' NEW'),
    written: withBlock('<p align="center">\n  Small NEW &amp; handy tools.\n</p>\n\nAfter.\n'),
  },
  {
    name: 'an image alone in a list item, below the paragraph typed into',
    file: withBlock('Intro.\n\n- ![shot](a.gif)\n- other\n'),
    edit: typeAfter('Intro', ' NEW'),
    written: withBlock('Intro NEW.\n\n- ![shot](a.gif)\n- other\n'),
  },
  {
    name: 'an outliner page, with a heading item and tab-indented children: typing in a child',
    file: withBlock(OUTLINER),
    edit: typeAfter('two', ' NEW'),
    written: withBlock(OUTLINER.replace('\t- two', '\t- two NEW')),
  },
  {
    name: 'an outliner page: typing in its last block',
    file: withBlock(OUTLINER),
    edit: typeAfter('last block', ' NEW'),
    written: withBlock(OUTLINER.replace('- last block', '- last block NEW')),
  },
  {
    name: 'a heading item over nested task items, with a byte-order mark and CR LF: the mark stays first, before the block the save adds',
    file: '\uFEFFIntro.\r\n\r\n- ### Arrays\r\n    - [ ] `sort`\r\n    - [x] `uniq`\r\n- ### Strings\r\n    - [ ] `pad`\r\n\r\nLast.\r\n',
    edit: typeAfter('Last', ' NEW'),
    written: `\uFEFF${['---', 'id: X', 'title: note', 'verified: false', 'favorite: false', 'created: X', 'updated: X', '---', ''].join('\r\n')}Intro.\r\n\r\n- ### Arrays\r\n    - [ ] \`sort\`\r\n    - [x] \`uniq\`\r\n- ### Strings\r\n    - [ ] \`pad\`\r\n\r\nLast NEW.\r\n`,
  },
  {
    name: 'anchors of every form: a word typed in the paragraph above them',
    file: withBlock(ANCHORS),
    edit: typeAfter('Middle', ' NEW'),
    written: withBlock(ANCHORS.replace('Middle', 'Middle NEW')),
  },
  {
    name: 'anchors of every form: a word typed in the link among them',
    file: withBlock(ANCHORS),
    edit: typeAfter('Te', 'W'),
    written: withBlock(ANCHORS.replace('>Text<', '>TeWxt<')),
  },
  ...['Focus', 'basically', 'Last'].map((word) => ({
    name: `a docs page with cards and a code annotation: typed after ${word}`,
    file: withBlock(DOCS),
    edit: typeAfter(word, ' NEW'),
    written: withBlock(DOCS.replace(word, `${word} NEW`)),
  })),
  {
    name: 'a details block: typing in its text',
    file: withBlock('<details>\n<summary>More</summary>\n\nHidden text.\n\n</details>\n\nAfter.\n'),
    edit: typeAfter('Hidden', ' NEW'),
    written: withBlock('<details>\n<summary>More</summary>\n\nHidden NEW text.\n\n</details>\n\nAfter.\n'),
  },
];

describe('a save of a note whose blocks the editor cannot all show as written', () => {
  it.each(ROWS)('$name', async ({ file, edit, written }) => {
    const saved = await openAndSave('', edit, file);
    expect(renewed(saved.written)).toBe(renewed(written));
  });
});

const typeAt = (text: string, typed: string): Edit => (editor) => {
  caretAfter(editor, text);
  typeText(editor, typed);
};
/** Deletes `text`, found right before the caret placed after it. */
const deleteText = (text: string): Edit => (editor) => {
  caretAfter(editor, text);
  const { from } = editor.state.selection;
  editor.view.dispatch(editor.state.tr.delete(from - text.length, from));
};

const DEFS = '\n\n[jieba]: https://example.org/jieba/\n';

// Inside the block typed into, the file changes only in the typed or deleted characters, and in
// the backslash typed text needs: what else the block holds is written as read.
const PRE = '<pre><code>match <em>VALUE</em> {\n    <em>ARM</em> => x,\n}</code></pre>\n\nAfter.\n';
const PRE_KEYS = [
  { keys: ['Enter'], saved: PRE.replace('x,\n', 'x,\n\n') },
  // Shift+Tab takes the line's indent, not the blanks Tab typed at its end.
  { keys: ['Tab', 'Shift+Tab', 'Enter'], saved: PRE.replace('    <em>ARM</em> => x,\n', '<em>ARM</em> => x,    \n\n') },
  { keys: ['Tab'], saved: PRE.replace('x,', 'x,    ') },
];
const INSIDE: { name: string; body: string; edit: Edit | Edit[]; saved: string }[] = [
  { name: 'a reference link', body: `Intro uses [jieba] here,\nwrapped.${DEFS}`, edit: typeAt('Intro', ' NEW'), saved: `Intro NEW uses [jieba] here,\nwrapped.${DEFS}` },
  {
    name: 'a bare address and a link in bold',
    body: 'See https://roadmap.sh/ for more, and **[up](#top)** too.\n',
    edit: typeAt('for more', ' NEW'),
    saved: 'See https://roadmap.sh/ for more NEW, and **[up](#top)** too.\n',
  },
  { name: 'autolinks', body: 'Mail <https://x.org/a> or <me@x.org> now.\n', edit: typeAt('now', ' NEW'), saved: 'Mail <https://x.org/a> or <me@x.org> now NEW.\n' },
  { name: 'nested marks, typed into', body: '***both*** and _a **b**_ here.\n', edit: [typeAt('bo', 'X'), typeAt('a b', 'Y')], saved: '***boXth*** and _a **bY**_ here.\n' },
  { name: 'entities and escapes', body: 'A &copy; 2026 \\*not\\* &amp; more.\n', edit: typeAt('more', ' NEW'), saved: 'A &copy; 2026 \\*not\\* &amp; more NEW.\n' },
  { name: 'typed text that would be markup gets its backslash', body: 'Plain text.\n', edit: typeAt('Plain', ' <b>'), saved: 'Plain \\<b> text.\n' },
  {
    name: 'a word deleted between a bare address and a link',
    body: 'See https://roadmap.sh/ for more, and **[up](#top)** too.\n',
    edit: deleteText(' for more'),
    saved: 'See https://roadmap.sh/, and **[up](#top)** too.\n',
  },
  {
    name: 'images inside the line, which the editor lifts out of it',
    body: 'Before ![icon](i.png) and <img src="b.png" width="20"> after.\n',
    edit: typeAt('after', ' NEW'),
    saved: 'Before ![icon](i.png) and <img src="b.png" width="20"> after NEW.\n',
  },
  { name: 'a heading with closing marks', body: '## Setup &amp; run ##\n\nText.\n', edit: typeAt('Setup', ' NEW'), saved: '## Setup NEW &amp; run ##\n\nText.\n' },
  {
    name: 'a table cell',
    body: `| tool | see |\n|:--|--:|\n| cut | [jieba] &amp; \`-d\` |${DEFS}`,
    edit: typeAt('cut', ' NEW'),
    saved: `| tool | see |\n|:--|--:|\n| cut NEW | [jieba] &amp; \`-d\` |${DEFS}`,
  },
  {
    name: 'a pipe table with an escaped pipe in code, a short row and a line of attributes under it',
    body: '| cmd | note |\n| --- | --- |\n| `a \\| b` | pipe |\n| short |\n{ .compact }\n',
    edit: typeAt('pipe', ' NEW'),
    saved: '| cmd | note |\n| --- | --- |\n| `a \\| b` | pipe NEW |\n| short |\n{ .compact }\n',
  },
  {
    name: 'a paragraph split inside a tag: no part leaves the tag open to run on into the next blocks',
    body: '<u>underlined</u> rest\n\nNext.\n',
    edit: (editor) => {
      caretAfter(editor, 'under');
      pressKey(editor, 'Enter');
    },
    saved: '<u>under</u>\n\n<u>lined</u> rest\n\nNext.\n',
  },
  { name: 'runs of blanks, which the editor shows as one', body: 'Two  spaces  here.\n', edit: typeAt('here', ' NEW'), saved: 'Two  spaces  here NEW.\n' },
  {
    name: 'a list the editor shows as a task list and a bullet list, typed into',
    body: '- [x] done task\n\t- [ ] nested open\n- [ ] third task\n\n- bullet one\n  - nested bullet\n',
    edit: typeAt('nested open', ' NEW'),
    saved: '- [x] done task\n\t- [ ] nested open NEW\n- [ ] third task\n\n- bullet one\n  - nested bullet\n',
  },
  {
    name: 'list items and a quote, typed into twice, saved after each',
    body: '* item with [jieba] link\n\t* nested &amp; tabbed\n\n> quoted *a*\nlazy line\n' + DEFS.slice(1),
    edit: [typeAt('nested', ' A'), typeAt('A', ' B'), typeAt('item', ' C'), typeAt('lazy', ' D')],
    saved: '* item C with [jieba] link\n\t* nested A B &amp; tabbed\n\n> quoted *a*\nlazy D line\n' + DEFS.slice(1),
  },
  {
    name: 'code in a list item, a line added to it',
    body: '- run:\n\n  ```sh {.copy}\n  make  # all\n  ```\n',
    edit: (editor) => {
      caretAfter(editor, 'all');
      pressKey(editor, 'Enter');
      typeText(editor, 'make install');
    },
    saved: '- run:\n\n  ```sh {.copy}\n  make  # all\n  make install\n  ```\n',
  },
  {
    name: 'code in a list item, an empty line and a line added to it: the empty line holds no blanks',
    body: '- run:\n\n  ```sh\n  make\n  ```\n',
    edit: (editor) => {
      caretAfter(editor, 'make');
      editor.view.dispatch(editor.state.tr.insertText('\n\nmake install', editor.state.selection.from));
    },
    saved: '- run:\n\n  ```sh\n  make\n\n  make install\n  ```\n',
  },
  {
    name: 'indented code, an empty line and a line added to it: the empty line holds no blanks',
    body: 'Run:\n\n    make\n\nDone.\n',
    edit: (editor) => {
      caretAfter(editor, 'make');
      editor.view.dispatch(editor.state.tr.insertText('\n\nmake install', editor.state.selection.from));
    },
    saved: 'Run:\n\n    make\n\n    make install\n\nDone.\n',
  },
  {
    name: 'a raw HTML block, typed into twice, saved after each',
    body: '<p align="center">\n  Small &amp; handy.\n</p>\n',
    edit: [typeAt('Small', ' A'), typeAt('A', ' B')],
    saved: '<p align="center">\n  Small A B &amp; handy.\n</p>\n',
  },
  {
    name: 'raw HTML with line ends, an entity and a line break before the caret',
    body: "<p align='center'>\nfirst &amp; line\n<br>\nZed line\n</p>\n",
    edit: typeAt('Zed', 'W'),
    saved: "<p align='center'>\nfirst &amp; line\n<br>\nZedW line\n</p>\n",
  },
  {
    name: 'raw HTML typed into at three places before one save',
    body: '<p>\n<b>bold</b> first\n<br/>\nZed line &copy; x\n<br>\nlast\n</p>\n',
    edit: (editor) => ['Zed', 'last', 'first'].forEach((word) => typeAt(word, 'W')(editor)),
    saved: '<p>\n<b>bold</b> firstW\n<br/>\nZedW line &copy; x\n<br>\nlastW\n</p>\n',
  },
  ...PRE_KEYS.map(({ keys, saved }) => ({
    name: `a raw HTML code block, ${keys.join(', ')} at a line's end: the keys' text goes into its HTML`,
    body: PRE,
    edit: (editor: Parameters<Edit>[0]) => {
      caretAfter(editor, 'x,');
      keys.forEach((key) => pressKey(editor, key.replace('Shift+', ''), { shift: key.startsWith('Shift+') }));
    },
    saved,
  })),
  {
    name: 'a wrapped paragraph typed into at two places, one blanks and text at a line\'s start',
    body: 'One `a` line\ntwo\nthree line\nfour.\n',
    edit: (editor) => [typeAt('three line\n', '  A'), typeAt('One', 'B ')].forEach((step) => step(editor)),
    saved: 'OneB  `a` line\ntwo\nthree line\n  Afour.\n',
  },
  { name: 'a raw HTML code block, a character deleted', body: PRE, edit: deleteText(','), saved: PRE.replace('x,', 'x') },
  {
    name: 'raw HTML holding Markdown-looking text: a table the text falls out of',
    body: '<table>\n  <br/> {x}\n</table>\n\nAfter.\n',
    edit: typeAt('{x', 'W'),
    saved: '<table>\n  <br/> {xW}\n</table>\n\nAfter.\n',
  },
  {
    name: 'raw HTML holding Markdown-looking text: rules with text after them',
    body: '<hr/> {x}\n<hr/> {y}\n<hr/> {z}\n\nAfter.\n',
    edit: typeAt('{y', 'W'),
    saved: '<hr/> {x}\n<hr/> {yW}\n<hr/> {z}\n\nAfter.\n',
  },
];

describe('a save of a block typed into', () => {
  it.each(INSIDE)('$name', async ({ body, edit, saved }) => {
    const { written } = await openAndSave('', edit, withBlock(body));
    expect(renewed(written)).toBe(renewed(withBlock(saved)));
  });
});
