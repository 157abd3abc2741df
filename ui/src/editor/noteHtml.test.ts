import { createDocument, Editor, elementFromString } from '@tiptap/core';
import { EditorState } from '@tiptap/pm/state';
import { afterEach, describe, expect, it } from 'vitest';
import { LINE_END_MARKER } from '../note/lineEndsBetweenMarks';
import { markdownToEditorHtml } from '../note/markdownToHtml';
import { installLayoutStubs } from '../test-support/editorHarness';
import { listNote, proseNote } from '../test-support/largeNotes.js';
import { loadContent, PARSE_OPTIONS } from './content';
import { editorExtensions } from './extensions';
import { fillItemStarts, noteHtmlBody } from './noteHtml';
import { padTables } from './tablePadding';

// The framework drops a line break between two inline elements too; the editor reads it as a blank.
const INLINE = 'a|b|code|del|em|i|kbd|mark|s|span|strong|sub|sup|u';
const INLINE_BREAK = new RegExp(`(</(?:${INLINE})>)[ \\t]*\\n\\s*(?=<(?:${INLINE})\\b)`, 'g');
// A Markdown line end there is the note's own, which the framework would drop: it goes through
// the framework as another character and comes back a line end.
const MARKDOWN_LINE_END = new RegExp(`(<!--${LINE_END_MARKER}-->)\\n`, 'g');
const STAND_IN = '\ue000';
const breaksAsBlanks = (html: string) => html.replace(INLINE_BREAK, '$1 ').replace(MARKDOWN_LINE_END, `$1${STAND_IN}`);
const lineEndsBack = <T,>(read: T): T => JSON.parse(JSON.stringify(read).replaceAll(STAND_IN, '\\n')) as T;
function textLineEndsBack(element: HTMLElement): HTMLElement {
  const walker = element.ownerDocument.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  for (let text = walker.nextNode(); text; text = walker.nextNode()) text.nodeValue = lineEndsBack(text.nodeValue);
  return element;
}
// A list item that starts with a heading or another block gets an empty paragraph first, so that
// it reads as one item wherever it stands.
const withItemStarts = (html: string) => fillItemStarts(new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body).innerHTML;

const fixtures = Object.entries(import.meta.glob('../test-support/notes/*.md', { query: '?raw', import: 'default', eager: true }))
  .map(([path, text]) => [path.replace(/^.*\/|\.md$/g, ''), markdownToEditorHtml(text as string)] as const);

const TRICKY: [string, string][] = [
  ['line breaks between blocks and list items', '<h1>a</h1>\n<ul>\n<li>one</li>\n<li>two\n<ul>\n<li>three</li>\n</ul>\n</li>\n</ul>\n<p>b</p>\n'],
  ['a line break with two blanks, and with other blanks', '<ul>\n  <li>x</li>\n   <li>y</li>\n\t\t<li>z</li>\n \n</ul>'],
  ['code whose only line is empty, or that holds blank lines', '<pre><code>\n</code></pre><pre><code>a\n\nb\n  </code></pre><pre><code>\n  </code></pre>'],
  ['line breaks inside text and marks', '<p>a\nb <strong>\n</strong><em>\n  </em> c\n</p>'],
  ['nothing at all', ''],
  ['a line end between two tags of HTML, and one of Markdown between two marked runs', `<div><b>g</b>\n<i>h</i></div>${markdownToEditorHtml('**a**\n`b` c')}`],
];

let editors: Editor[] = [];
function newEditor(): Editor {
  installLayoutStubs();
  const editor = new Editor({
    element: document.body.appendChild(document.createElement('div')),
    extensions: editorExtensions({ placeholder: 'Start typing...' }),
    content: null,
    parseOptions: PARSE_OPTIONS,
    injectCSS: false,
  });
  editors.push(editor);
  return editor;
}
afterEach(() => {
  editors.forEach((editor) => editor.destroy());
  editors = [];
});

describe('note HTML as the editor reads it', () => {
  const cases: (readonly [string, string])[] = [
    ...TRICKY,
    ...fixtures,
    ['a long list', markdownToEditorHtml(listNote(300))],
    ['long prose', markdownToEditorHtml(proseNote(200))],
  ];

  it.each(cases)('%s: drops the same line breaks as the framework', (_name, html) => {
    expect(noteHtmlBody(html).isEqualNode(textLineEndsBack(elementFromString(breaksAsBlanks(html))))).toBe(true);
  });

  it.each(cases)('%s: loads the same document as the framework', (_name, html) => {
    const ours = newEditor();
    const framework = newEditor();
    loadContent(ours, html);
    // The framework's parse, with the paragraph a document ends with and whole table rows, both
    // of which the load brings itself.
    const { tr } = EditorState.create({ doc: createDocument(withItemStarts(breaksAsBlanks(html)), framework.schema, PARSE_OPTIONS) });
    const { paragraph } = framework.schema.nodes;
    if (tr.doc.lastChild?.type !== paragraph) tr.insert(tr.doc.content.size, paragraph.create());
    padTables(tr);
    expect(ours.state.doc.toJSON()).toEqual(lineEndsBack(tr.doc.toJSON()));
  });

  // The framework inserts HTML that reads as nothing but unmarked text as the HTML's own
  // characters; a note that is one block of markup the schema has no type for keeps its text.
  it.each([
    ['a block the schema has no type for', '<details>kept &amp; shown</details>', '<p>kept &amp; shown</p>'],
    ['bare text with a character reference', 'a &lt;b&gt; c', '<p>a &lt;b&gt; c</p>'],
  ])('%s keeps its text, not its markup', (_name, html, shown) => {
    const editor = newEditor();
    loadContent(editor, html);
    expect(editor.getHTML()).toBe(shown);
  });
});

// A file's wrapped line between two formatted pieces: the framework dropped it, so that
// `git add` and `-p` on two lines read as one code span.
describe('white space with a line break, as the editor reads it', () => {
  it.each([
    ['between code spans', '<p><code>git add</code>\n<code>-p</code></p>', '<p><code>git add</code> <code>-p</code></p>'],
    ['between links', '<p><a href="a.md">x</a>\n<a href="#b">y</a></p>', '<p><a href="a.md">x</a> <a href="#b">y</a></p>'],
    ['with blanks around it, between bold and italic', '<h2><strong>a</strong> \n  <em>b</em></h2>', '<h2><strong>a</strong> <em>b</em></h2>'],
    ['in a list item, and before its nested list', '<ul>\n<li><code>a</code>\n<code>b</code>\n<ul>\n<li>c</li>\n</ul>\n</li>\n</ul>', '<ul><li><code>a</code> <code>b</code><ul><li>c</li></ul></li></ul>'],
    ['at the edges of a block', '<blockquote>\n<p>\n<code>a</code>\n</p>\n</blockquote>', '<blockquote><p><code>a</code></p></blockquote>'],
    ['beside an image, which is a block of its own', '<p><img src="a.png">\n<img src="b.png"></p>', '<p><img src="a.png"><img src="b.png"></p>'],
    ['after a hard break', '<p>a<br>\n<em>b</em></p>', '<p>a<br><em>b</em></p>'],
    [
      'between the rows and cells of an indented table, where a browser shows none',
      '<table>\n  <tr>\n    <td>a</td> <td>b</td>\n  </tr>\n</table>',
      '<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>',
    ],
  ])('%s', (_name, html, read) => {
    expect(noteHtmlBody(html).innerHTML).toBe(read);
  });
});
