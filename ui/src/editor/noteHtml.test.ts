import { Editor, elementFromString } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { markdownToEditorHtml } from '../note/markdownToHtml';
import { installLayoutStubs } from '../test-support/editorHarness';
import { listNote, proseNote } from '../test-support/largeNotes.js';
import { loadContent, PARSE_OPTIONS } from './content';
import { editorExtensions } from './extensions';
import { noteHtmlBody } from './noteHtml';

const fixtures = Object.entries(import.meta.glob('../test-support/notes/*.md', { query: '?raw', import: 'default', eager: true }))
  .map(([path, text]) => [path.replace(/^.*\/|\.md$/g, ''), markdownToEditorHtml(text as string)] as const);

const TRICKY: [string, string][] = [
  ['line breaks between blocks and list items', '<h1>a</h1>\n<ul>\n<li>one</li>\n<li>two\n<ul>\n<li>three</li>\n</ul>\n</li>\n</ul>\n<p>b</p>\n'],
  ['a line break with two blanks, and with other blanks', '<ul>\n  <li>x</li>\n   <li>y</li>\n\t\t<li>z</li>\n \n</ul>'],
  ['code whose only line is empty, or that holds blank lines', '<pre><code>\n</code></pre><pre><code>a\n\nb\n  </code></pre><pre><code>\n  </code></pre>'],
  ['line breaks inside text and marks', '<p>a\nb <strong>\n</strong><em>\n  </em> c\n</p>'],
  ['nothing at all', ''],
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
    expect(noteHtmlBody(html).isEqualNode(elementFromString(html))).toBe(true);
  });

  it.each(cases)('%s: loads the same document as the framework', (_name, html) => {
    const ours = newEditor();
    const framework = newEditor();
    loadContent(ours, html);
    framework.commands.setContent(html, { emitUpdate: false, parseOptions: PARSE_OPTIONS });
    expect(ours.state.doc.toJSON()).toEqual(framework.state.doc.toJSON());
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
