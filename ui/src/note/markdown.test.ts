import { describe, expect, it, vi } from 'vitest';
import { editorHtmlToMarkdown } from './htmlToMarkdown';
import { markdownParser, markdownToEditorHtml } from './markdownToHtml';

// Body as stored -> editor HTML -> body as saved; the saved body must read back to the same HTML.
const roundTrips: { name: string; body: string; html: string; saved?: string }[] = [
  { name: 'paragraphs', body: 'one\n\ntwo', html: '<p>one</p>\n<p>two</p>\n' },
  { name: 'wrapped lines and blank runs', body: 'a\nb   c', html: '<p>a\nb   c</p>\n', saved: 'a\nb c' },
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
  { name: 'code ending in blank lines', body: '```\nls\n\n\n```', html: '<pre><code>ls</code></pre>\n', saved: '```\nls\n```' },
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
];

describe('round trips', () => {
  it.each(roundTrips)('$name', ({ body, html, saved }) => {
    expect(markdownToEditorHtml(body)).toBe(html);
    const written = editorHtmlToMarkdown(html);
    expect(written).toBe(saved ?? body);
    expect(editorHtmlToMarkdown(markdownToEditorHtml(written))).toBe(written);
  });
});

describe('editor HTML to Markdown', () => {
  it.each([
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
    ['blank list item vanishes with its paragraph', '<ul><li><p></p></li></ul><p>x</p>', 'x'],
    ['blank heading vanishes', '<h2></h2><p>x</p>', 'x'],
    ['fence longer than the code', '<pre><code class="language-js">a\n```\nb</code></pre>', '````js\na\n```\nb\n````'],
    ['leading characters escaped', '<p>- a</p><p># b</p><p>1. c</p>', '\\- a\n\n\\# b\n\n1\\. c'],
    ['a new note body', '<p></p>', '<!-- vardik-empty-line -->'],
    ['typed markup stays text', '<p>&lt;b&gt;x&lt;/b&gt; &lt;!-- c --&gt; a &lt; b &amp;lt;</p>', '\\<b>x\\</b> \\<!-- c --> a < b \\&lt;'],
    ['inline code of blanks only', '<p>x <code>  </code></p>', 'x `  `'],
    ['one-paragraph list items, nested too', '<ul><li><p>a</p><ul><li><p>b</p></li></ul></li><li><p>c</p></li></ul>', '-   a\n    -   b\n-   c'],
    ['a list item of two blocks', '<ol><li><p>run:</p><pre><code>x\n\n  y</code></pre></li></ol>', '1.  run:\n\n    ```\n    x\n\n      y\n    ```'],
    ['fence longer than an indented fence in the code', '<pre><code>a\n  ````\nb</code></pre>', '`````\na\n  ````\nb\n`````'],
    [
      'task item with a code block',
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="false"><p>run:</p><pre><code>a\n\n  b</code></pre></li></ul>',
      '- [ ] run:\n  ```\n  a\n\n    b\n  ```',
    ],
    ['breaks starting a line', '<p><br>a<br><br>b</p>', 'a  \n\nb'],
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
  ])('%s', (_name, html, markdown) => {
    expect(editorHtmlToMarkdown(html)).toBe(markdown);
  });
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
