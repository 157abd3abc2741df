// Notes written by hand or by other tools, through the real opening, an edit at the end and
// Ctrl+S: wrapped lines between formatted pieces, links to other notes and headings, marks on
// inline code, raw HTML the editor cannot hold. Each keeps its words and links.
import type { JSONContent, Editor as TiptapEditor } from '@tiptap/core';
import { Selection, TextSelection } from '@tiptap/pm/state';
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

interface Row {
  name: string;
  body: string;
  shown: Partial<Shown>;
  /** What Ctrl+S writes of the blocks before the last paragraph once "Q" is typed at the start of the first text; null: it holds none (the "Q" goes into the last). */
  changed: string | null;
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
    shown: { text: ['git add\n-p stages hunks'], code: ['git add', '-p'] },
    changed: '`Qgit add`\n`-p` stages hunks',
  },
  {
    name: 'links on two lines',
    body: '[originally](https://a.example/o)\n[appeared](https://a.example/p) here',
    shown: { text: ['originally\nappeared here'], links: [['originally', 'https://a.example/o'], ['appeared', 'https://a.example/p']] },
    changed: '[Qoriginally](https://a.example/o)\n[appeared](https://a.example/p) here',
  },
  { name: 'bold, then italic on the next line', body: '**bold**\n*italic*', shown: { text: ['bold\nitalic'] }, changed: '**Qbold**\n*italic*', },
  {
    name: 'a list item',
    body: '- `tar`\n  `-x` extracts\n- two',
    shown: { text: ['tar\n-x extracts', 'two'], code: ['tar', '-x'] },
    changed: '- `Qtar`\n  `-x` extracts\n- two',
  },
  { name: 'a quote', body: '> **a**\n> *b*', shown: { text: ['a\nb'] }, changed: '> **Qa**\n> *b*', },
  { name: 'a heading', body: 'Run `x`\n`y`\n===', shown: { text: ['Run x\ny'], code: ['x', 'y'] }, changed: 'QRun `x`\n`y`\n===', },
  {
    name: 'a table cell',
    body: '<table><tr><td><code>a</code>\n<code>b</code></td></tr></table>',
    shown: { text: ['a b'], code: ['a', 'b'] },
    changed: '<table><tr><td><code>Qa</code>\n<code>b</code></td></tr></table>',
  },
  {
    // A line feed inside text is a line end of the file, written as one; the one between two code
    // spans is a blank in the editor.
    name: 'a wrapped Chinese line',
    body: '中文第一行\n第二行 `ls`\n`-l`',
    shown: { text: ['中文第一行\n第二行 ls\n-l'], code: ['ls', '-l'] },
    changed: 'Q中文第一行\n第二行 `ls`\n`-l`',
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
    changed: '[Qsetup](setup.md), [flags](../docs/tar.md#flags), [usage](#usage), [search](?q=tar), [spaced](<notes/a b.md>), [abs](/docs/x.md)',
  },
  {
    name: 'reference-style links',
    body: 'See [the guide][g] and [home].\n\n[g]: ../guide.md#start\n[home]: index.md',
    shown: { text: ['See the guide and home.'], links: [['the guide', '../guide.md#start'], ['home', 'index.md']] },
    changed: 'QSee [the guide][g] and [home].\n\n[g]: ../guide.md#start\n[home]: index.md',
  },
  {
    name: 'a link, bold, italic and strike on inline code',
    body: '[`tmux`](https://tmux.github.io/), **`sudo`**, *`x`* and ~~`y`~~',
    shown: { text: ['tmux, sudo, x and y'], links: [['tmux', 'https://tmux.github.io/']], code: ['tmux', 'sudo', 'x', 'y'] },
    changed: '[`Qtmux`](https://tmux.github.io/), **`sudo`**, *`x`* and ~~`y`~~',
  },
  {
    name: 'raw code holding emphasis',
    body: '<code>impl !Unpin for <em>SomeType</em></code>',
    shown: { text: ['impl !Unpin for SomeType'], code: ['impl !Unpin for SomeType'] },
    changed: '<code>Qimpl !Unpin for <em>SomeType</em></code>',
  },
  {
    // The image is a block of the editor, after an empty paragraph where the link began: text
    // typed there goes before the link, which the file keeps.
    name: 'a link around a sized image',
    body: "<a href='https://x.example/'><img src='images/s.png' width=600></a>",
    shown: { links: [] },
    changed: "Q<a href='https://x.example/'><img src='images/s.png' width=600></a>",
  },
  {
    name: 'a style block',
    body: '<style>\n.note p { color: red }\n\nbody { display: none }\n</style>',
    shown: { text: [] },
    changed: null,
  },
  { name: 'addresses with other schemes', body: HOSTILE, shown: { text: ['a b c d e f g h i'], links: [] }, changed: `${HOSTILE.replace('[a]', '[Qa]')}`, },
];

/** Types "Q" at the start of the first text block. */
const typeAtStart = (editor: TiptapEditor) => {
  let at = -1;
  editor.state.doc.descendants((node, pos) => {
    if (at < 0 && node.isTextblock) at = pos + 1;
    return at < 0;
  });
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)));
  typeText(editor, 'Q');
};

describe('a note written elsewhere', () => {
  it.each(ROWS)('$name: shown with its words and links, saved as written, and once changed saved with the change', async ({ body, shown, changed }) => {
    const opened = await openAndSave(body + END);
    expect(shownIn(opened.opened)).toMatchObject({ ...shown, ...(shown.text && { text: [...shown.text, 'End.'] }) });
    // Neither a plain save nor an edit in another block writes these blocks anew.
    expect(opened.saved).toBe(body + END);
    expect((await openAndSave(body + END, typeAtEnd)).saved).toBe(`${body}${END} Z`);
    const edited = await openAndSave(body + END, typeAtStart);
    expect(edited.saved).toBe(changed === null ? `${body}\n\nQEnd.` : changed + END);
    // What was written opens as what was shown.
    const reopened = await openAndSave(edited.saved);
    expect(shownIn(reopened.opened).links).toEqual(shownIn(edited.edited).links);
    expect(shownIn(reopened.opened).code).toEqual(shownIn(edited.edited).code);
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

  it('opens padded without becoming dirty, keeps its form on a plain save and saves padded after an edit in it', async () => {
    expect((await openAndSave(TABLE + END)).saved).toBe(TABLE + END);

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
      typeText(editor, 'x');
    };
    const edited = await openAndSave(TABLE + END, inspectThenType);
    // Tab goes on to the row's second cell, which the file does not have.
    expect({ cells, dirty, cellAfterTab }).toEqual({ cells: [3, 3, 3], dirty: false, cellAfterTab: 1 });
    // The cells a row lacks are added at its end, where a browser shows the gap.
    expect(edited.saved).toContain('<tr><td><p>1</p></td><td><p>x</p></td><td><p></p></td></tr><tr><td><p>2</p></td><td><p>3</p></td><td><p></p></td></tr>');
  });
});
