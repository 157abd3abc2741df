import type { JSONContent } from '@tiptap/core';
import { describe, expect, it, vi } from 'vitest';
import { makeEditor } from '../test-support/editorHarness';
import { shownBody, shownHtml } from '../test-support/readBack';
import { editorHtmlToMarkdown } from './htmlToMarkdown';
import { markdownParser, markdownToEditorHtml } from './markdownToHtml';

// Body as stored -> editor HTML -> body as saved; the saved body must read back to the same HTML.
const roundTrips: { name: string; body: string; html: string; saved?: string }[] = [
  { name: 'paragraphs', body: 'one\n\ntwo', html: '<p>one</p>\n<p>two</p>\n' },
  { name: 'wrapped lines and blank runs', body: 'a\nb   c', html: '<p>a\nb   c</p>\n' },
  {
    name: 'empty-line marker',
    body: 'one\n\n<!-- vardik-empty-line -->\n\ntwo',
    html: '<p>one</p>\n<p>&nbsp;</p><p>two</p>\n',
  },
  { name: 'hard line break', body: 'line one  \nline two', html: '<p>line one<br>line two</p>\n' },
  { name: 'headings', body: '# H1\n\n#### H4\n\n###### H6', html: '<h1>H1</h1>\n<h4>H4</h4>\n<h6>H6</h6>\n' },
  {
    name: 'bold, italic, code, link',
    body: '**b** *i* `c` [link](https://example.org "T")',
    html: '<p><strong>b</strong> <em>i</em> <code>c</code> <a href="https://example.org" title="T">link</a></p>\n',
  },
  { name: 'strikethrough', body: '~~gone~~', html: '<p><del>gone</del></p>\n', saved: '<del>gone</del>' },
  {
    name: 'inline HTML islands',
    body: '<u>u</u> <sub>2</sub> <sup>3</sup> <s>s</s> <span style="color: rgb(255, 0, 0)">red</span> <mark data-color="#ff0" style="background-color: #ff0">hi</mark>',
    html: '<p><u>u</u> <sub>2</sub> <sup>3</sup> <s>s</s> <span style="color: rgb(255, 0, 0)">red</span> <mark data-color="#ff0" style="background-color: #ff0">hi</mark></p>\n',
  },
  {
    name: 'lists',
    body: '1.  a\n2.  b\n\n-   x\n-   y',
    html: '<ol>\n<li>a</li>\n<li>b</li>\n</ol>\n<ul>\n<li>x</li>\n<li>y</li>\n</ul>\n',
  },
  {
    name: 'task list',
    body: '- [x] done\n- [ ] open',
    html: '<ul data-type="taskList">\n<li data-type="taskItem" data-checked="true">done</li>\n<li data-type="taskItem" data-checked="false">open</li>\n</ul>\n',
  },
  { name: 'quote', body: '> quote', html: '<blockquote>\n<p>quote</p>\n</blockquote>\n' },
  {
    name: 'code block with language',
    body: '```bash\nls -la | grep x\n```',
    html: '<pre><code class="language-bash">ls -la | grep x</code></pre>\n',
  },
  { name: 'code ending in blank lines', body: '```\nls\n\n\n```', html: '<pre><code>ls\n\n</code></pre>\n' },
  { name: 'horizontal rule', body: '* * *', html: '<hr>\n' },
  {
    name: 'image kept as HTML',
    body: '<img src="images/a.png" data-width-percent="50" data-align="center">',
    html: '<img src="images/a.png" data-width-percent="50" data-align="center">',
  },
  { name: 'plain image', body: '![b](images/b.png)', html: '<p><img src="images/b.png" alt="b"></p>\n' },
  {
    name: 'width marker in alt',
    body: '<img src="images/a.png" alt="<!--width:50-->">',
    html: '<img src="images/a.png" data-width-percent="50">',
    saved: '<img src="images/a.png" data-width-percent="50">',
  },
  {
    name: 'table from a file',
    body: '<table><tbody><tr><td>x</td></tr></tbody></table>',
    html: '<table><tbody><tr><td>x</td></tr></tbody></table>',
  },
  { name: 'markdown characters in text', body: 'a \\* b \\_ c \\[d\\]', html: '<p>a * b _ c [d]</p>\n', saved: 'a * b _ c [d]' },
  {
    name: 'blanks inside inline code',
    body: "`echo '{{sum}}  {{path/to/file}}' | shasum -c` and `  -n  ` and ` `",
    html: "<p><code>echo &#39;{{sum}}  {{path/to/file}}&#39; | shasum -c</code> and <code> -n </code> and <code> </code></p>\n",
  },
  {
    name: 'tag-like text that is no element',
    body: 'mkfs.<type>, copy <file> to <path/to/dir> on <host:port>, press <CR>',
    html: '<p>mkfs.&lt;type&gt;, copy &lt;file&gt; to &lt;path/to/dir&gt; on &lt;host:port&gt;, press &lt;CR&gt;</p>\n',
  },
  { name: 'a line of tag-like text', body: '<new-name>\n\n</value>', html: '<p>&lt;new-name&gt;</p>\n<p>&lt;/value&gt;</p>\n' },
  {
    name: 'elements and addresses as before',
    body: '<kbd>k</kbd> <https://x.org> <a@x.org>',
    html: '<p><kbd>k</kbd> <a href="https://x.org">https://x.org</a> <a href="mailto:a@x.org">a@x.org</a></p>\n',
    saved: 'k <https://x.org> <a@x.org>',
  },
  { name: 'a character reference as text', body: 'a \\&amp; b', html: '<p>a &amp;amp; b</p>\n' },
  {
    name: 'emphasis that starts and ends with inline code',
    body: '*`RETURN` allows it, as `RETURN a, b`.*',
    html: '<p><em><code>RETURN</code> allows it, as <code>RETURN a, b</code>.</em></p>\n',
  },
  {
    name: 'emphasis whose first run is bold',
    body: '_**C**old**F**usion **M**arkup_',
    html: '<p><em><strong>C</strong>old<strong>F</strong>usion <strong>M</strong>arkup</em></p>\n',
  },
  {
    name: 'links and a callout of other tools, as typed',
    body: '[[Other note]] and ![[pic.png]]\n\n> [!warning] Never run\n> this on a Friday.',
    html: '<p>[[Other note]] and ![[pic.png]]</p>\n<blockquote>\n<p>[!warning] Never run\nthis on a Friday.</p>\n</blockquote>\n',
  },
  {
    name: 'characters that read as nothing where they stand',
    body: 'hello_world_name, #tag, a * b, C:\\Users, AT&T, 5 > 3',
    html: '<p>hello_world_name, #tag, a * b, C:\\Users, AT&amp;T, 5 &gt; 3</p>\n',
  },
  {
    name: 'lines wrapped at a column',
    body: 'A paragraph wrapped\nat a column, with *emphasis\nover* a line end.\n\n-   an item wrapped\n    over two lines',
    html: '<p>A paragraph wrapped\nat a column, with <em>emphasis\nover</em> a line end.</p>\n<ul>\n<li>an item wrapped\nover two lines</li>\n</ul>\n',
  },
  {
    name: 'a line end alone between two marked runs',
    body: '**a b**\n`c` d *[e](u)*\n*f*',
    html: '<p><strong>a b</strong><!--vardik-line-end-->\n<code>c</code> d <em><a href="u">e</a></em><!--vardik-line-end-->\n<em>f</em></p>\n',
  },
  {
    name: 'addresses in angle brackets, other schemes too',
    body: '<https://x.org/a_b> <a@b.example> <zotero://select/items/ABC>',
    html: '<p><a href="https://x.org/a_b">https://x.org/a_b</a> <a href="mailto:a@b.example">a@b.example</a> <a href="zotero://select/items/ABC">zotero://select/items/ABC</a></p>\n',
  },
  {
    name: 'angle brackets that stay text: no place, or an address that could run or read files',
    body: '<host:port> <javascript://x> <file:///etc/passwd>',
    html: '<p>&lt;host:port&gt; &lt;javascript://x&gt; &lt;file:///etc/passwd&gt;</p>\n',
  },
  { name: 'an address with parentheses', body: '[Foo](https://en.wikipedia.org/wiki/Foo_(bar))', html: '<p><a href="https://en.wikipedia.org/wiki/Foo_(bar)">Foo</a></p>\n' },
  {
    name: 'one backslash where one is needed',
    body: '\\*not emphasis* and \\[x](y)\n\n1\\. not a list',
    html: '<p>*not emphasis* and [x](y)</p>\n<p>1. not a list</p>\n',
  },
];

describe('round trips', () => {
  it.each(roundTrips)('$name', ({ body, html, saved }) => {
    expect(markdownToEditorHtml(body)).toBe(html);
    const written = editorHtmlToMarkdown(html);
    expect(written).toBe(saved ?? body);
    expect(editorHtmlToMarkdown(markdownToEditorHtml(written))).toBe(written);
  });
});

const fromEditorHtml: [string, string, string][] = [
    ['empty paragraph', '<p></p>', '<!-- vardik-empty-line -->'],
    ['no-break space paragraph', '<p>&nbsp;</p>', '<!-- vardik-empty-line -->'],
    ['paragraph with one break', '<p><br></p>', '<!-- vardik-empty-line -->'],
    ['marker between paragraphs', '<p>a</p><p></p><p>b</p>', 'a\n\n<!-- vardik-empty-line -->\n\nb'],
    [
      'editor task list',
      '<ul data-type="taskList"><li data-checked="true" data-type="taskItem"><label><input type="checkbox" checked="checked"><span></span></label><div><p>done</p><p>more</p></div></li><li data-checked="false" data-type="taskItem"><label><input type="checkbox"><span></span></label><div><p>open</p></div></li></ul>',
      '- [x] done\n  more\n- [ ] open',
    ],
    ['alignment is dropped', '<p style="text-align: center">centred</p>', 'centred'],
    ['highlight without colour is plain', '<p><mark>hi</mark></p>', 'hi'],
    ['image without source', '<p><img src="">x</p>', 'x'],
    ['a list of an empty item keeps it as an empty line', '<ul><li><p></p></li></ul><p>x</p>', '-   <!-- vardik-empty-line -->\n\nx'],
    ['empty items, nested and of two lines, after an item with text', '<ol><li><p>a</p></li><li><p></p><ul><li><p></p></li></ul></li><li><p></p><p></p></li></ol>', '1.  a\n2.  <!-- vardik-empty-line -->\n\n    -   <!-- vardik-empty-line -->\n\n3.  <!-- vardik-empty-line -->\n\n    <!-- vardik-empty-line -->'],
    ['an empty quote keeps its empty line', '<blockquote><p></p></blockquote><p>x</p>', '> <!-- vardik-empty-line -->\n\nx'],
    ['an emptied heading stays a heading', '<h2></h2><p>x</p>', '##\n\nx'],
    ['fence longer than the code', '<pre><code class="language-js">a\n```\nb</code></pre>', '````js\na\n```\nb\n````'],
    ['leading characters escaped', '<p>- a</p><p># b</p><p>1. c</p>', '\\- a\n\n\\# b\n\n1\\. c'],
    ['a new note body', '<p></p>', '<!-- vardik-empty-line -->'],
    ['typed markup stays text', '<p>&lt;b&gt;x&lt;/b&gt; &lt;!-- c --&gt; a &lt; b &amp;lt;</p>', '\\<b>x\\</b> \\<!-- c --> a < b \\&lt;'],
    ['inline code of blanks only', '<p>x <code>  </code></p>', 'x `  `'],
    ['runs of blanks where marks begin and end', '<h2><strong>a</strong>   b  <em>c</em></h2>', '## **a**   b  *c*'],
    ['empty code', '<pre><code class="language-sh"></code></pre>', '```sh\n```'],
    ['code of blanks only', '<pre><code>  </code></pre>', '```\n  \n```'],
    ['runs of blanks beside marks and code', '<p>c<em>heck</em>  an <code>m</code>   | b <em>c </em> d</p>', 'c*heck*  an `m`   | b *c*  d'],
    ['runs of blanks across the edge of a link or emphasis', '<p><a href="#x">ab </a> c <em>d</em>  e  <code> f</code> g  <em> h</em> <strong>i  </strong>j</p>', '[ab](#x)  c *d*  e  ` f` g   *h* **i** j'],
    ['one-paragraph list items, nested too', '<ul><li><p>a</p><ul><li><p>b</p></li></ul></li><li><p>c</p></li></ul>', '-   a\n    -   b\n-   c'],
    ['a list item of two blocks', '<ol><li><p>run:</p><pre><code>x\n\n  y</code></pre></li></ol>', '1.  run:\n\n    ```\n    x\n\n      y\n    ```'],
    ['fence longer than an indented fence in the code', '<pre><code>a\n  ````\nb</code></pre>', '`````\na\n  ````\nb\n`````'],
    [
      'task item with a code block',
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>run:</p><pre><code>a\n\n  b</code></pre></li></ul>',
      '- [ ] run:\n  ```\n  a\n\n    b\n  ```',
    ],
    ['breaks at a block\'s edges or after another keep their tags', '<p><br>a<br><br>b<br></p><h2><br>c</h2>', '<br>a  \n<br>b<br>\n\n## <br>c'],
    ['a break after the line end of raw HTML starts the paragraph', '<p>\n<br>\nZed line\n</p>', '<br>Zed line'],
    ['the last paragraph the editor adds after a block', '<h2>T</h2><pre><code>ls</code></pre><p></p>', '## T\n\n```\nls\n```\n\n<!-- vardik-empty-line -->'],
    ['a last empty paragraph after a paragraph', '<p>a</p><p></p>', 'a\n\n<!-- vardik-empty-line -->'],
    ['formatting over part of inline code goes around that part', '<p><code>impl !Unpin for <em>SomeType</em></code></p>', '`impl !Unpin for `*`SomeType`*'],
    ['marks around the whole of inline code go around its backticks', '<p><code><strong><em>-n</em></strong></code> <code><s>rm</s></code></p>', '***`-n`*** <s>`rm`</s>'],
    ['a line break in inline code', '<p><code>a<br>b</code></p>', '`a   b`'],
    ['backticks in inline code', '<p><code>a`b</code></p>', '``a`b``'],
    ['a link around an image kept as HTML', '<p><a href="x.md"><img src="images/a.png" width="50"></a> after</p>', '<a href="x.md"><img src="images/a.png" width="50"></a> after'],
    ['a link around a block', '<a href="x.md"><div><code>a</code></div></a><p>b</p>', '<a href="x.md"><div><code>a</code></div></a>\n\nb'],
    ['a style block, its blank line and its spaces kept', '<style>\n  a { color: red }\n\nb {}\n</style><p>t</p>', '<style>\n  a { color: red }\n\nb {}\n</style>\n\nt'],
    ['a script inside a paragraph', '<p>x <script>y(  1)</script> z</p>', 'x <script>y(  1)</script> z'],
    ['an element that looks like a kept block but is not one', '<p><vardik-held data-held="0:0">.</vardik-held></p>', '.'],
    // Marks over runs that the editor nests apart are written once, inline code innermost.
    ['emphasis over runs split at inline code', '<p><code><em>RETURN</em></code><em> allows it, as </em><code><em>RETURN a, b</em></code><em>.</em></p>', '*`RETURN` allows it, as `RETURN a, b`.*'],
    ['emphasis over runs split at bold, with underscores beside the stars', '<p><strong><em>C</em></strong><em>old</em><strong><em>F</em></strong><em>usion </em><strong><em>M</em></strong><em>arkup</em></p>', '_**C**old**F**usion **M**arkup_'],
    ['strike over runs split at bold', '<p><s>x </s><strong><s>y</s></strong></p>', '<s>x <strong>y</strong></s>'],
    ['a link over runs split at bold', '<p><a href="u"><strong>a</strong></a><a href="u">b</a></p>', '[**a**b](u)'],
    ['a link over part of inline code', '<p><a href="u"><code>a</code></a><code>b</code></p>', '[`a`](u)`b`'],
    ['emphasis inside a word: its element where no delimiter can open', '<p>a<em>(b)</em>c and foo<strong>bar</strong>baz and x<strong><code> -n</code></strong>y</p>', 'a<em>(b)</em>c and foo**bar**baz and x<strong>` -n`</strong>y'],
    ['a pre holding formatting is a code block of its text', '<pre><strong>say</strong> "Hello, $name<em>!</em>"</pre>', '```\nsay "Hello, $name!"\n```'],
    ['a pre with a line break', '<pre>a<br>b</pre>', '```\na\nb\n```'],
    ['links to their own address', '<p><a href="https://x.org/a_b">https://x.org/a_b</a> <a href="mailto:a@b.example">a@b.example</a> <a href="obsidian://open?vault=x">obsidian://open?vault=x</a></p>', '<https://x.org/a_b> <a@b.example> <obsidian://open?vault=x>'],
    ['links to their own address that angle brackets would not make', '<p><a href="urn:isbn:1">urn:isbn:1</a> <a href="https://x.org" title="t">https://x.org</a></p>', '[urn:isbn:1](urn:isbn:1) [https://x.org](https://x.org "t")'],
    ['addresses with parentheses and blanks', '<p><a href="https://en.wikipedia.org/wiki/Foo_(bar)">w</a> <a href="x)y">p</a> <a href="a b">s</a></p>', '[w](https://en.wikipedia.org/wiki/Foo_(bar)) [p](x\\)y) [s](<a b>)'],
    // A line feed of a paragraph's text is a line end of the file, with nothing before it that breaks the line.
    ['line feeds of a paragraph', '<p>one\nline two  \n  and <em>three\nfour</em></p>', 'one\nline two\n  and *three\nfour*'],
    ['a line ending in a blank before its line feed', '<p>run \ncomposer</p>', 'run \ncomposer'],
    ['line feeds beside a hard break and at the edges', '<p>\na\n<br>\nb\n</p>', 'a  \nb'],
    ['a line feed in a heading', '<h2>one\ntwo</h2>', '## one two'],
    ['line starts that would begin a block', '<p>a\n- b\n1. c\n2. d\n# e\n&gt; f\n+ g</p><p>a\n===</p>', 'a\n\\- b\n1\\. c\n2. d\n\\# e\n\\> f\n\\+ g\n\na\n\\==='],
    ['block starts', '<p>1) a</p><p>+ b</p><p>| a | b |\n| --- | --- |</p>', '1\\) a\n\n\\+ b\n\n| a \\| b |\n| --- | --- |'],
    ['a callout in a quote', '<blockquote><p>[!warning] Never run\nthis on a Friday.</p></blockquote>', '> [!warning] Never run\n> this on a Friday.'],
    ['brackets that make no link', '<p>[[Other note]] ![[pic.png]] [x] a[b]c</p>', '[[Other note]] ![[pic.png]] [x] a[b]c'],
    ['brackets that would make a link or an image', '<p>[x](y) and ![i](p.png)</p>', '\\[x](y) and !\\[i](p.png)'],
    ['characters that read as nothing where they stand, typed', '<p>hello_world_name #tag a * b C:\\Users AT&amp;T a &lt; b</p>', 'hello_world_name #tag a * b C:\\Users AT&T a < b'],
    ['characters that read as syntax, typed', '<p>2*3*4 *a* _b_ `c` ~d~ &amp;amp; &lt;b&gt; a|b\\*</p>', '2\\*3\\*4 \\*a* \\_b_ \\`c` \\~d~ \\&amp; \\<b> a|b\\\\*'],
    ['bare addresses that stay text', '<p>https://x.org and www.x.org and a@b.example</p>', 'https\\://x.org and www\\.x.org and a\\@b.example'],
    ['number signs that would close a heading', '<h2>C# and #</h2>', '## C# and \\#'],
    ['a list item whose text would make a task', '<ul><li><p>[ ] not a task</p></li></ul>', '-   \\[ ] not a task'],
    ['a paragraph like a task box, which a list item\'s content may be', '<p>[ ] not a task</p>', '\\[ ] not a task'],
    ['the text of the empty-line marker', '<p>&lt;!-- vardik-empty-line --&gt;</p>', '<\\!-- vardik-empty-line -->'],
];

describe('editor HTML to Markdown', () => {
  it.each(fromEditorHtml)('%s', (_name, html, markdown) => {
    expect(editorHtmlToMarkdown(html)).toBe(markdown);
  });
});

// A block written alone, of a note whose other blocks define these links.
const DEFINITIONS = { foo: { href: '/url', title: null } };
const withDefinitions: [string, string, string][] = [
  ['brackets that match a definition', '<p>see [foo], [foo][] and [bar][foo]; [baz] is plain</p>', 'see \\[foo], \\[foo][] and [bar]\\[foo]; [baz] is plain'],
  ['a link to a defined label', '<p><a href="/url">foo</a> and [Foo]</p>', '[foo](/url) and \\[Foo]'],
];

describe('a block of a note with link definitions', () => {
  it.each(withDefinitions)('%s', (_name, html, markdown) => {
    expect(editorHtmlToMarkdown(html, { links: DEFINITIONS })).toBe(markdown);
    // Without them the brackets are text as they stand.
    expect(editorHtmlToMarkdown(html)).toBe(markdown.replace(/\\\[/g, '['));
  });
});

// Rows that drop what the note format cannot hold (alignment, blank blocks, a break at a line's
// start), and a task item's later paragraphs, which the converter writes as lines of its first.
const WRITTEN_WITH_LOSS = new Set([
  'paragraph with one break',
  'editor task list',
  'alignment is dropped',
  'highlight without colour is plain',
  'image without source',
  'blank list item vanishes with its paragraph',
  'blank heading vanishes',
  'breaks starting a line',
  'a line break in inline code',
  'a link around a block',
]);
const DEFINITION_LINES = '\n\n[foo]: /url';
// A backslash the note alone does not need: the block may be written after a list marker.
const NEEDED_IN_AN_ITEM = new Set(["a paragraph like a task box, which a list item's content may be"]);

/** The blocks a body opens as, as they show. */
const reads = (markdown: string) => JSON.stringify(shownBody(markdown));

describe('what the converter writes reads back as written', () => {
  const written = [
    ...roundTrips.map(({ name, body, saved }) => ({ name, markdown: saved ?? body, held: reads(body), note: '' })),
    ...fromEditorHtml.map(([name, html, markdown]) => ({ name, markdown, held: JSON.stringify(shownHtml(html)), note: '' })),
    ...withDefinitions.map(([name, html, markdown]) => ({ name, markdown, held: JSON.stringify(shownHtml(html)), note: DEFINITION_LINES })),
  ];

  it.each(written.filter(({ name }) => !WRITTEN_WITH_LOSS.has(name)))('$name: opens as the editor held it', ({ markdown, held, note }) => {
    expect(reads(markdown + note)).toBe(held);
  });

  it('writes no backslash that the note reads the same without', () => {
    const needless: string[] = [];
    for (const { name, markdown, note } of written.filter(({ name }) => !NEEDED_IN_AN_ITEM.has(name))) {
      const as = reads(markdown + note);
      for (let i = markdown.indexOf('\\'); i !== -1; i = markdown.indexOf('\\', i + 1)) {
        if (reads(markdown.slice(0, i) + markdown.slice(i + 1) + note) === as) needless.push(`${name}: ${markdown.slice(Math.max(0, i - 12), i + 12)}`);
      }
    }
    expect(needless).toEqual([]);
  });

  it('keeps a very large block within what it asks the reader, and writes it so that it reads back', () => {
    const html = `<p>${'*a* `b` [c] x_y '.repeat(7000)}</p>`;
    const reader = vi.spyOn(markdownParser, 'parser');
    const markdown = editorHtmlToMarkdown(html);
    expect(reader.mock.calls.length).toBeLessThanOrEqual(4);
    reader.mockRestore();
    expect(reads(markdown)).toBe(JSON.stringify(shownHtml(html)));
  });
});

/** A repeatable sequence of numbers in [0, 1). */
function randomFrom(seed: number): () => number {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

describe('formatting as the editor holds it', () => {
  // Pieces of text that are, or touch, syntax; marks with a Markdown form and islands of HTML.
  const PIECES = ['a', 'word', ' ', ' ', '(', ')', '*', '_', '`', '[', ']', '.', '#', '\n', '-', '1.', '>', '!', '<', '&', '~', '|', '\\', ':', '@', 'x_y', '**', 'é', '+', '=', '<b>', '&amp;', 'http://x.org', '[[n]]'];
  const MARKS = [{ type: 'bold' }, { type: 'italic' }, { type: 'code' }, { type: 'strike' }, { type: 'underline' }, { type: 'link', attrs: { href: 'u' } }, { type: 'link', attrs: { href: 'https://x.org' } }];

  it('reads back the same from what is written for random runs, without a needless backslash', () => {
    const random = randomFrom(7);
    const pick = <T,>(list: T[]) => list[Math.floor(random() * list.length)];
    const editor = makeEditor('<p></p>');
    const faults: string[] = [];
    for (let n = 0; n < 150; n += 1) {
      const runs: JSONContent[] = Array.from({ length: 1 + Math.floor(random() * 7) }, () => {
        const text = Array.from({ length: 1 + Math.floor(random() * 4) }, () => pick(PIECES)).join('');
        const marks = MARKS.filter(() => random() < 0.25).filter((m, k, all) => m.type !== 'link' || all.findIndex((o) => o.type === 'link') === k);
        // The editor's own reading drops a text of a line feed alone: none such here.
        return { type: 'text', text: text.trim() ? text : `${text}z`, ...(marks.length > 0 && { marks }) };
      });
      const paragraph = { type: 'paragraph', content: runs };
      const block = pick([paragraph, { type: 'heading', attrs: { level: 2 }, content: runs }, { type: 'bulletList', content: [{ type: 'listItem', content: [paragraph] }] }, { type: 'blockquote', content: [paragraph] }]);
      editor.commands.setContent({ type: 'doc', content: [block] });
      const html = editor.getHTML();
      const markdown = editorHtmlToMarkdown(html);
      const as = reads(markdown);
      if (as !== JSON.stringify(shownHtml(html))) faults.push(`reads otherwise: ${html} -> ${markdown}`);
      for (let i = markdown.indexOf('\\'); i !== -1; i = markdown.indexOf('\\', i + 1)) {
        if (reads(markdown.slice(0, i) + markdown.slice(i + 1)) === as) faults.push(`needless backslash at ${i}: ${html} -> ${markdown}`);
      }
    }
    editor.destroy();
    expect(faults).toEqual([]);
  }, 120_000);
});

describe('Markdown to editor HTML', () => {
  it('splits a list mixing task and plain items into runs of each kind', () => {
    expect(markdownToEditorHtml('- [x] done\n- plain\n- [ ] open')).toBe(
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true">done</li></ul><ul><li>plain</li></ul>' +
        '<ul data-type="taskList"><li data-type="taskItem" data-checked="false">open</li></ul>\n',
    );
  });

  it('marks task items of a loose list', () => {
    expect(markdownToEditorHtml('- [x] a\n\n- [ ] b')).toBe(
      '<ul data-type="taskList">\n<li data-type="taskItem" data-checked="true"><p>a</p>\n</li>\n' +
        '<li data-type="taskItem" data-checked="false"><p>b</p>\n</li>\n</ul>\n',
    );
  });

  it('keeps an inline image with the width marker in place', () => {
    expect(markdownToEditorHtml('x <img src="images/a.png" alt="a <!--width:30-->" title="t"> y')).toBe(
      '<p>x <img src="images/a.png" data-width-percent="30" title="t"> y</p>\n',
    );
  });

  it('shows a body the converter cannot handle as escaped text, one paragraph a line', () => {
    vi.spyOn(markdownParser, 'parse').mockImplementation(() => {
      throw new Error('boom');
    });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(markdownToEditorHtml('<img src=x onerror="alert(1)">\n\nb & c')).toBe(
      '<p>&lt;img src=x onerror=&quot;alert(1)&quot;&gt;</p><p></p><p>b &amp; c</p>',
    );
  });
});
