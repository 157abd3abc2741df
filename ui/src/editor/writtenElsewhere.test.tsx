// Notes written by hand or by other tools, through the real opening, an edit at the end and
// Ctrl+S: wrapped lines between formatted pieces, links to other notes and headings, marks on
// inline code, raw HTML the editor cannot hold. Each keeps its words and links.
import type { JSONContent, Editor as TiptapEditor } from '@tiptap/core';
import { Selection } from '@tiptap/pm/state';
import { describe, expect, it } from 'vitest';
import { useNoteStore } from '../stores/noteStore';
import { caretAfter, pressKey, typeText } from '../test-support/editorHarness';
import { useNoteRoundTrip } from '../test-support/noteRoundTrip';

const { openAndSave } = useNoteRoundTrip();

/** What the editor shows: the text of each block, and the links and code spans in it. */
interface Shown {
  text: string[];
  links: [string, string][];
  code: string[];
}

function shownIn(doc: JSONContent): Shown {
  const shown: Shown = { text: [], links: [], code: [] };
  const visit = (node: JSONContent) => {
    if (!node.content?.some((child) => child.type === 'text')) return node.content?.forEach(visit);
    shown.text.push(node.content.map((run) => run.text ?? '').join(''));
    let inCode = false;
    for (const run of node.content) {
      const link = run.marks?.find((m) => m.type === 'link');
      if (link) shown.links.push([run.text ?? '', link.attrs?.href as string]);
      // Runs next to each other in code (other marks inside it split them) are one span.
      const code = run.marks?.some((m) => m.type === 'code') ?? false;
      if (code && inCode) shown.code[shown.code.length - 1] += run.text ?? '';
      else if (code) shown.code.push(run.text ?? '');
      inCode = code;
    }
  };
  visit(doc);
  return shown;
}

/** Types at the very end of the note. */
const typeAtEnd = (editor: TiptapEditor) => {
  editor.view.dispatch(editor.state.tr.setSelection(Selection.atEnd(editor.state.doc)));
  typeText(editor, ' Z');
};

// Every body ends with this paragraph, where the edit types.
const END = '\n\nEnd.';
const SAME = Symbol('as without an edit');

interface Row {
  name: string;
  body: string;
  shown: Partial<Shown>;
  /** The blocks before the last paragraph: what they show, what Ctrl+S writes of them without an edit and after one. */
  plain: string;
  edited: string | typeof SAME;
}

const HOSTILE = [
  '[a](javascript:alert(1)) [b](JAVASCRIPT:alert(1)) [c](java&#x09;script:x)',
  '<a href="data:text/html,x">d</a> <a href="vbscript:x">e</a> <a href="file:///etc/passwd">f</a>',
  '<a href="jav&#x0A;ascript:x">g</a> <a href="&#106;avascript:x">h</a> [i](//evil.example/x)',
].join(' ');

const ROWS: Row[] = [
  {
    name: 'code spans on two lines',
    body: '`git add`\n`-p` stages hunks',
    shown: { text: ['git add -p stages hunks'], code: ['git add', '-p'] },
    plain: '`git add`\n`-p` stages hunks',
    edited: '`git add` `-p` stages hunks',
  },
  {
    name: 'links on two lines',
    body: '[originally](https://a.example/o)\n[appeared](https://a.example/p) here',
    shown: { text: ['originally appeared here'], links: [['originally', 'https://a.example/o'], ['appeared', 'https://a.example/p']] },
    plain: '[originally](https://a.example/o)\n[appeared](https://a.example/p) here',
    edited: '[originally](https://a.example/o) [appeared](https://a.example/p) here',
  },
  { name: 'bold, then italic on the next line', body: '**bold**\n*italic*', shown: { text: ['bold italic'] }, plain: '**bold**\n*italic*', edited: '**bold** *italic*' },
  {
    name: 'a list item',
    body: '- `tar`\n  `-x` extracts\n- two',
    shown: { text: ['tar -x extracts', 'two'], code: ['tar', '-x'] },
    plain: '-   `tar`\n    `-x` extracts\n-   two',
    edited: '-   `tar` `-x` extracts\n-   two',
  },
  { name: 'a quote', body: '> **a**\n> *b*', shown: { text: ['a b'] }, plain: '> **a**\n> *b*', edited: '> **a** *b*' },
  { name: 'a heading', body: 'Run `x`\n`y`\n===', shown: { text: ['Run x y'], code: ['x', 'y'] }, plain: '# Run `x` `y`', edited: SAME },
  {
    name: 'a table cell',
    body: '<table><tr><td><code>a</code>\n<code>b</code></td></tr></table>',
    shown: { text: ['a b'], code: ['a', 'b'] },
    plain: '<table><tbody><tr><td><code>a</code> <code>b</code></td></tr></tbody></table>',
    edited:
      '<table style="min-width: 25px;"><colgroup><col style="min-width: 25px;"></colgroup><tbody><tr><td><p><code>a</code> <code>b</code></p></td></tr></tbody></table>',
  },
  {
    // A line feed inside text is a line end of the file, written as one; the one between two code
    // spans is a blank in the editor.
    name: 'a wrapped Chinese line',
    body: '中文第一行\n第二行 `ls`\n`-l`',
    shown: { text: ['中文第一行\n第二行 ls -l'], code: ['ls', '-l'] },
    plain: '中文第一行\n第二行 `ls`\n`-l`',
    edited: '中文第一行\n第二行 `ls` `-l`',
  },
  {
    name: 'links to notes, headings and queries',
    body: '[setup](setup.md), [flags](../docs/tar.md#flags), [usage](#usage), [search](?q=tar), [spaced](<notes/a b.md>), [abs](/docs/x.md)',
    shown: {
      links: [
        ['setup', 'setup.md'],
        ['flags', '../docs/tar.md#flags'],
        ['usage', '#usage'],
        ['search', '?q=tar'],
        ['spaced', 'notes/a%20b.md'],
        ['abs', '/docs/x.md'],
      ],
    },
    plain: '[setup](setup.md), [flags](../docs/tar.md#flags), [usage](#usage), [search](?q=tar), [spaced](notes/a%20b.md), [abs](/docs/x.md)',
    edited: SAME,
  },
  {
    name: 'reference-style links',
    body: 'See [the guide][g] and [home].\n\n[g]: ../guide.md#start\n[home]: index.md',
    shown: { text: ['See the guide and home.'], links: [['the guide', '../guide.md#start'], ['home', 'index.md']] },
    plain: 'See [the guide](../guide.md#start) and [home](index.md).',
    edited: SAME,
  },
  {
    name: 'a link, bold, italic and strike on inline code',
    body: '[`tmux`](https://tmux.github.io/), **`sudo`**, *`x`* and ~~`y`~~',
    shown: { text: ['tmux, sudo, x and y'], links: [['tmux', 'https://tmux.github.io/']], code: ['tmux', 'sudo', 'x', 'y'] },
    plain: '[`tmux`](https://tmux.github.io/), **`sudo`**, *`x`* and <del><code>y</code></del>',
    edited: '[`tmux`](https://tmux.github.io/), **`sudo`**, *`x`* and <s>`y`</s>',
  },
  {
    name: 'raw code holding emphasis',
    body: '<code>impl !Unpin for <em>SomeType</em></code>',
    shown: { text: ['impl !Unpin for SomeType'], code: ['impl !Unpin for SomeType'] },
    plain: '`impl !Unpin for `*`SomeType`*',
    edited: SAME,
  },
  {
    // The image is a block of the editor; after an edit the link around it goes.
    name: 'a link around a sized image',
    body: "<a href='https://x.example/'><img src='images/s.png' width=600></a>",
    shown: { links: [] },
    plain: '<a href="https://x.example/"><img src="images/s.png" width="600"></a>',
    edited: '<!-- vardik-empty-line -->\n\n<img src="images/s.png" width="600" data-align="center">',
  },
  {
    name: 'a style block',
    body: '<style>\n.note p { color: red }\n\nbody { display: none }\n</style>',
    shown: { text: [] },
    plain: '<style>\n.note p { color: red }\n\nbody { display: none }\n</style>',
    edited: '',
  },
  {
    name: 'links of other programs',
    body: '[paper](zotero://select/items/ABC) and <obsidian://open?vault=notes>',
    shown: { links: [['paper', 'zotero://select/items/ABC'], ['obsidian://open?vault=notes', 'obsidian://open?vault=notes']] },
    plain: '[paper](zotero://select/items/ABC) and <obsidian://open?vault=notes>',
    edited: SAME,
  },
  {
    name: 'links, a callout and words of other tools',
    body: 'See [[Other note]] and ![[pic.png]], hello_world_name, #tag, a * b.\n\n> [!warning] Never run\n> this on a Friday.',
    shown: { text: ['See [[Other note]] and ![[pic.png]], hello_world_name, #tag, a * b.', '[!warning] Never run\nthis on a Friday.'] },
    plain: 'See [[Other note]] and ![[pic.png]], hello_world_name, #tag, a * b.\n\n> [!warning] Never run\n> this on a Friday.',
    edited: SAME,
  },
  { name: 'addresses with other schemes', body: HOSTILE, shown: { text: ['a b c d e f g h i'], links: [] }, plain: '', edited: 'a b c d e f g h i' },
];

const withEnd = (saved: string, typed = '') => (saved ? `${saved}\n\nEnd.${typed}` : `End.${typed}`);

describe('a note written elsewhere', () => {
  it.each(ROWS)('$name: shown with its words and links, and saved with them', async ({ body, shown, plain, edited }) => {
    const opened = await openAndSave(body + END);
    expect(shownIn(opened.opened)).toMatchObject({ ...shown, ...(shown.text && { text: [...shown.text, 'End.'] }) });
    // What a plain save of hostile addresses writes is the converter's; only that none opens as a link matters.
    if (plain) expect(opened.saved).toBe(withEnd(plain));
    const afterEdit = await openAndSave(body + END, typeAtEnd);
    expect(afterEdit.saved).toBe(withEnd(edited === SAME ? plain : edited, ' Z'));
    // What was written opens as what was shown.
    const reopened = await openAndSave(opened.saved);
    expect(shownIn(reopened.opened).links).toEqual(shownIn(opened.opened).links);
    expect(shownIn(reopened.opened).code).toEqual(shownIn(opened.opened).code);
  });
});

describe('typing into a note written elsewhere', () => {
  const WRAPPED = 'First line of a paragraph\nwrapped at a column, and its\nlast line.';

  it.each<[string, (editor: TiptapEditor) => void, string]>([
    // The paragraph stays one, its line ends soft: no break appears that was not typed.
    ['a word into a wrapped paragraph', (editor) => (caretAfter(editor, 'wrapped'), typeText(editor, ' NEW')), `${WRAPPED.replace('wrapped', 'wrapped NEW')}${END}`],
    [
      'text that looks like markup but reads as none',
      (editor) => (caretAfter(editor, 'End.'), typeText(editor, ' [[Other note]] ![[pic.png]] #tag a * b hello_world_name')),
      `${WRAPPED}\n\nEnd. [[Other note]] ![[pic.png]] #tag a * b hello_world_name`,
    ],
  ])('%s is saved as typed', async (_name, edit, saved) => {
    expect((await openAndSave(WRAPPED + END, edit)).saved).toBe(saved);
  });
});

describe('a table written as HTML with rows shorter than its header', () => {
  const TABLE = '<table><tr><th>a</th><th>b</th><th>c</th></tr><tr><td>1</td></tr><tr><td>2</td><td>3</td></tr></table>';

  it('opens padded without becoming dirty, keeps its form on a plain save and saves padded after an edit', async () => {
    expect((await openAndSave(TABLE + END)).saved).toBe(withEnd('<table><tbody><tr><th>a</th><th>b</th><th>c</th></tr><tr><td>1</td></tr><tr><td>2</td><td>3</td></tr></tbody></table>'));

    const cells: number[] = [];
    let dirty = true;
    let cellAfterTab = -1;
    const inspectThenType = (editor: TiptapEditor) => {
      editor.state.doc.descendants((node) => void (node.type.name === 'tableRow' && cells.push(node.childCount)));
      dirty = useNoteStore.getState().isDirty;
      caretAfter(editor, '1');
      pressKey(editor, 'Tab');
      const { $from } = editor.state.selection;
      cellAfterTab = $from.node(-1).type.name === 'tableCell' ? $from.index($from.depth - 2) : -1;
      typeAtEnd(editor);
    };
    const edited = await openAndSave(TABLE + END, inspectThenType);
    // Tab goes on to the row's second cell, which the file does not have.
    expect({ cells, dirty, cellAfterTab }).toEqual({ cells: [3, 3, 3], dirty: false, cellAfterTab: 1 });
    // The cells a row lacks are added at its end, where a browser shows the gap.
    expect(edited.saved).toContain('<tr><td><p>1</p></td><td><p></p></td><td><p></p></td></tr><tr><td><p>2</p></td><td><p>3</p></td><td><p></p></td></tr>');
  });
});
