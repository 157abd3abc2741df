import type { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { editorHtmlToMarkdown } from '../../note/htmlToMarkdown';
import { markdownToEditorHtml } from '../../note/markdownToHtml';
import { loadContent } from '../content';
import { makeEditor } from '../../test-support/editorHarness';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

/** The editor HTML of some loaded HTML, as a note shows it after the load of an opening. */
function serialise(html: string): string {
  editor?.destroy();
  editor = makeEditor(html);
  loadContent(editor, html);
  return editor.getHTML();
}

const TASKS =
  '<ul data-type="taskList"><li data-checked="true" data-type="taskItem"><label><input type="checkbox" checked="checked"><span></span></label><div><p>done</p></div></li>' +
  '<li data-checked="false" data-type="taskItem"><label><input type="checkbox"><span></span></label><div><p>open</p></div></li></ul>';

describe('what each node and mark is written as', () => {
  it.each<[string, string, string]>([
    ['paragraph with alignment', '<p style="text-align: justify">j</p>', '<p style="text-align: justify;">j</p>'],
    ['headings 1 to 4; 5 and 6 become paragraphs', '<h1>1</h1><h4 style="text-align: center">4</h4><h5>5</h5><h6>6</h6>', '<h1>1</h1><h4 style="text-align: center;">4</h4><p>5</p><p>6</p>'],
    ['nested bullet list', '<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul>', '<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul><p></p>'],
    ['ordered list start and type', '<ol start="3"><li><p>c</p></li></ol><ol type="a"><li><p>d</p></li></ol>', '<ol start="3"><li><p>c</p></li></ol><ol type="a"><li><p>d</p></li></ol><p></p>'],
    ['task list', '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>done</p></li><li data-type="taskItem" data-checked="false"><p>open</p></li></ul>', `${TASKS}<p></p>`],
    ['quote', '<blockquote><p>q</p></blockquote>', '<blockquote><p>q</p></blockquote><p></p>'],
    ['code block keeps its whitespace and language', '<pre><code class="language-bash">ls\n  -la  </code></pre>', '<pre class="code-block"><code class="language-bash">ls\n  -la  </code></pre><p></p>'],
    ['code block without language', '<pre><code>x</code></pre><p>a</p>', '<pre class="code-block"><code>x</code></pre><p>a</p>'],
    ['rule and hard break', '<hr><p>a<br>b</p>', '<hr><p>a<br>b</p>'],
    ['image, centred by default; data: sources dropped', '<img src="images/a.png"><img src="data:image/png;base64,AAAA">', '<img src="images/a.png" data-align="center"><p></p>'],
    ['image with width and alignment', '<img src="images/b.png" data-width-percent="50" data-align="left" alt="x">', '<img src="images/b.png" alt="x" data-width-percent="50" style="width: 50%;" data-align="left"><p></p>'],
    ['image at 100 % writes no width', '<img src="images/b.png" data-width-percent="100" style="width: 100%" data-align="right">', '<img src="images/b.png" data-align="right"><p></p>'],
    ['bold, italic, underline, strike and their other tags', '<p><strong>a</strong><b>b</b> <em>c</em><i>d</i> <u>e</u> <s>f</s><del>g</del><strike>h</strike></p>', '<p><strong>ab</strong> <em>cd</em> <u>e</u> <s>fgh</s></p>'],
    ['inline code, superscript, subscript', '<p><code>j</code><sup>k</sup><sub>l</sub></p>', '<p><code>j</code><sup>k</sup><sub>l</sub></p>'],
    ['text colour', '<p><span style="color: #ff0000">red</span></p>', '<p><span style="color: rgb(255, 0, 0);"><span>red</span></span></p>'],
    ['highlight without and with a colour', '<p><mark>hi</mark> <mark data-color="#ffff00">y</mark></p>', '<p><mark>hi</mark> <mark data-color="#ffff00" style="background-color: rgb(255, 255, 0); color: inherit;">y</mark></p>'],
    ['font size from data-font-size', '<p><span data-font-size="18px">big</span></p>', '<p><span data-font-size="18px" style="font-size: 18px;">big</span></p>'],
    ['font size from the inline style, with colour', '<p><span style="font-size: \'20px\'; color: red">both</span></p>', '<p><span style="color: red;"><span data-font-size="20px" style="font-size: 20px;">both</span></span></p>'],
    ['a size that would end its declaration is no size', '<p><span data-font-size="13px; background: red">x</span></p>', '<p><span>x</span></p>'],
    ['a bare span keeps a bare span, and nothing takes a computed size', '<p><span>bare</span></p>', '<p><span>bare</span></p>'],
    ['a styled span without a colour keeps its parent\'s colour', '<p><span style="color: red"><span style="font-size: 20px">x</span></span></p>', '<p><span style="color: red;"><span data-font-size="20px" style="font-size: 20px;">x</span></span></p>'],
    ['marks nest link outermost, font size innermost', '<p><span data-font-size="14px"><mark><strong><a href="https://x.org"><em>t</em></a></strong></mark></span></p>', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://x.org"><strong><em><mark><span data-font-size="14px" style="font-size: 14px;">t</span></mark></em></strong></a></p>'],
    ['inline code takes a link, bold, italic and strike around it, and nothing else', '<p><a href="https://x.org"><strong><em><s><u><sup><code>t</code></sup></u></s></em></strong></a></p>', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://x.org"><strong><code><em><s>t</s></em></code></strong></a></p>'],
    ['other blocks keep their text in paragraphs', '<div>div text</div><details><summary>s</summary>body</details>', '<p>div text</p><p>sbody</p>'],
    ['line breaks and blank runs inside text stay', '<p>x  y\nz</p>', '<p>x  y\nz</p>'],
  ])('%s', (_name, input, output) => {
    expect(serialise(input)).toBe(output);
  });

  it.each<[string, string]>([
    ['https://x.org/a?b=1', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://x.org/a?b=1">l</a></p>'],
    ['http://x.org', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="http://x.org">l</a></p>'],
    ['mailto:a@x.org', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="mailto:a@x.org">l</a></p>'],
    ['tel:+4912345', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="tel:+4912345">l</a></p>'],
    ['javascript:alert(1)', '<p>l</p>'],
    ['java\tscript:alert(1)', '<p>l</p>'],
    ['data:text/html,x', '<p>l</p>'],
    ['file:///etc/passwd', '<p>l</p>'],
    ['VBScript:msgbox(1)', '<p>l</p>'],
    [' \u0001JAVASCRIPT:alert(1)', '<p>l</p>'],
    ['c:/Windows/win.ini', '<p>l</p>'],
    ['//evil.example', '<p>l</p>'],
    ['\\\\evil.example\\share', '<p>l</p>'],
    ['', '<p>l</p>'],
    // A note's own addresses: another note, a heading, a query.
    ['notes/other.md', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="notes/other.md">l</a></p>'],
    ['../docs/tar.md#flags', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="../docs/tar.md#flags">l</a></p>'],
    ['/docs/setup.md', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="/docs/setup.md">l</a></p>'],
    ['#usage', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="#usage">l</a></p>'],
    ['?q=tar', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="?q=tar">l</a></p>'],
    ['notes/a%20b.md', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="notes/a%20b.md">l</a></p>'],
    // Other programs' addresses are links too; a click opens none of them.
    ['obsidian://open?vault=notes', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="obsidian://open?vault=notes">l</a></p>'],
    ['zotero://select/items/ABC', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="zotero://select/items/ABC">l</a></p>'],
    ['urn:isbn:0451450523', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="urn:isbn:0451450523">l</a></p>'],
    ['FILE:///etc/passwd', '<p>l</p>'],
    ['Data:text/html,x', '<p>l</p>'],
  ])('a link to %s', (href, output) => {
    const element = document.createElement('a');
    element.setAttribute('href', href);
    element.textContent = 'l';
    expect(serialise(`<p>${element.outerHTML}</p>`)).toBe(output);
  });

  it('keeps a table a table, with its cells and alignment', () => {
    const html = serialise(markdownToEditorHtml('| a | b |\n|---|:-:|\n| 1 | 2 |'));
    expect(html).toBe(
      '<table style="min-width: 50px;"><colgroup><col style="min-width: 25px;"><col style="min-width: 25px;"></colgroup>' +
        '<tbody><tr><th><p>a</p></th><th style="text-align: center;"><p>b</p></th></tr><tr><td><p>1</p></td><td style="text-align: center;"><p>2</p></td></tr></tbody></table><p></p>',
    );
  });
});

const LINK = '<a target="_blank" rel="noopener noreferrer nofollow" href="https://attacker.example/login">Session locked</a>';

/** The editor HTML after pasting some HTML into an empty note. */
function pasted(html: string): string {
  editor?.destroy();
  editor = makeEditor('<p></p>');
  editor.view.pasteHTML(html);
  return editor.getHTML();
}

describe('loaded or pasted HTML keeps only what the editor writes itself', () => {
  const linkHostile = 'class="lock-overlay" id="lock" style="position: fixed; inset: 0" onclick="x()"';
  const hostile = `${linkHostile} title="t"`;
  it.each<[string, string, string]>([
    ['a link keeps its address, target and relation only', `<p><a href="https://attacker.example/login" ${linkHostile}>Session locked</a></p>`, `<p>${LINK}</p>`],
    ['a link keeps a target and relation of its own', '<p><a href="https://x.org" target="_self" rel="nofollow">l</a></p>', '<p><a target="_self" rel="nofollow" href="https://x.org">l</a></p>'],
    ['blocks keep only their alignment', `<h2 ${hostile}>h</h2><p ${hostile.replace('inset: 0', 'text-align: right')}>p</p><blockquote ${hostile}><p>q</p></blockquote>`, '<h2>h</h2><p style="text-align: right;">p</p><blockquote><p>q</p></blockquote><p></p>'],
    ['lists, tasks and code blocks drop classes and styles', `<ol start="2" ${hostile}><li ${hostile}><p>a</p></li></ol><ul data-type="taskList" ${hostile}><li data-type="taskItem" data-checked="false" ${hostile}><p>t</p></li></ul><pre ${hostile}><code class="language-sh lock-overlay">x</code></pre>`, '<ol start="2"><li><p>a</p></li></ol><ul data-type="taskList"><li data-checked="false" data-type="taskItem"><label><input type="checkbox"><span></span></label><div><p>t</p></div></li></ul><pre class="code-block"><code class="language-sh">x</code></pre><p></p>'],
    ['a colour cannot end its declaration', '<p><span style="color: red;position:fixed">a</span><mark data-color="red;position:fixed">b</mark><mark style="background-color: blue; position: fixed">c</mark></p>', '<p><span style="color: red;"><span>a</span></span><mark>b</mark><mark data-color="blue" style="background-color: blue; color: inherit;">c</mark></p>'],
    ['a font size is a plain length', '<p><span data-font-size="100vh">a</span><span style="font-size: calc(100vw)">b</span><span data-font-size="1.5em">c</span></p>', '<p><span>ab</span><span data-font-size="1.5em" style="font-size: 1.5em;">c</span></p>'],
    ['an image keeps a known alignment, a width in range and pixel sizes in digits', `<img src="images/a.png" data-align="left&quot; class=&quot;lock-overlay" data-width-percent="5000" width="99;position:fixed" height="40" ${hostile}>`, '<img src="images/a.png" title="t" height="40" data-align="center"><p></p>'],
    ['table cells keep whole-number spans and widths', '<table class="lock-overlay" style="position: fixed"><tr><td colspan="two" rowspan="-3" colwidth="abc" style="position: fixed">a</td><th colspan="0" colwidth="120">b</th></tr></table>', '<table style="min-width: 145px;"><colgroup><col style="min-width: 25px;"><col style="width: 120px;"></colgroup><tbody><tr><td><p>a</p></td><th colwidth="120"><p>b</p></th></tr></tbody></table><p></p>'],
  ])('%s', (_name, input, output) => {
    expect(serialise(input)).toBe(output);
  });

  it.each<[string, string]>([
    [`<p><a href="https://attacker.example/login" ${linkHostile}>Session locked</a></p>`, `<p>${LINK}</p>`],
    ['<p><span style="color: red;position:fixed" class="x">a</span></p>', '<p><span style="color: red;"><span>a</span></span></p>'],
    ['<img src="images/a.png" data-align="right" data-width-percent="-5" class="lock-overlay">', '<img src="images/a.png" data-align="right"><p></p>'],
  ])('a paste of %s', (input, output) => {
    expect(pasted(input)).toBe(output);
  });

  it('a cell spans at most as many columns as a browser lays out', () => {
    serialise('<table><tr><td colspan="1000000000">wide</td></tr></table>');
    expect(editor?.state.doc.firstChild?.firstChild?.firstChild?.attrs).toMatchObject({ colspan: 1000, rowspan: 1 });
  });
});

describe('editor HTML survives a load unchanged', () => {
  it.each([
    '<p>plain <strong>b</strong> <em>i</em> <u>u</u> <s>s</s> <code>c</code> <sup>2</sup> <sub>3</sub></p>',
    '<h2 style="text-align: right;">h</h2><p style="text-align: center;">p</p>',
    '<ul><li><p>a</p></li></ul><ol start="2"><li><p>b</p></li></ol><p></p>',
    `${TASKS}<p></p>`,
    '<pre class="code-block"><code class="language-sh">a\n\n  b</code></pre><p></p>',
    '<img src="images/b.png" alt="x" data-width-percent="33" style="width: 33%;" data-align="right"><p></p>',
    '<p><span style="color: rgb(255, 0, 0);"><span data-font-size="18px" style="font-size: 18px;">x</span></span> <mark data-color="#00ff00" style="background-color: rgb(0, 255, 0); color: inherit;">m</mark></p>',
    '<table style="min-width: 25px;"><colgroup><col style="min-width: 25px;"></colgroup><tbody><tr><td><p>1</p></td></tr></tbody></table><p></p>',
    '<blockquote><p>q</p></blockquote><hr><p>a<br>b</p>',
  ])('%s', (html) => {
    expect(serialise(html)).toBe(html);
  });
});

describe('a note body through the editor and back', () => {
  // Body on disk -> shown in the editor -> saved. The saved body must come back the same way.
  it.each<[string, string, string]>([
    ['paragraphs', 'one\n\ntwo', 'one\n\ntwo'],
    ['empty line between paragraphs', 'one\n\n<!-- vardik-empty-line -->\n\ntwo', 'one\n\n<!-- vardik-empty-line -->\n\ntwo'],
    ['headings, the last one gaining an empty paragraph', '# H1\n\n#### H4', '# H1\n\n#### H4\n\n<!-- vardik-empty-line -->'],
    ['marks', '**b** *i* `c` [l](https://x.org)', '**b** *i* `c` [l](https://x.org)'],
    ['strike as an s element', '~~gone~~', '<s>gone</s>'],
    ['task list', '- [x] done\n- [ ] open', '- [x] done\n- [ ] open\n\n<!-- vardik-empty-line -->'],
    ['code block', '```bash\nls -la\n```', '```bash\nls -la\n```\n\n<!-- vardik-empty-line -->'],
    ['colour and size spans', '<span style="color: red"><span data-font-size="20px" style="font-size: 20px">x</span></span>', '<span style="color: red;"><span data-font-size="20px" style="font-size: 20px;">x</span></span>'],
    ['image', '<img src="images/x.png" alt="a">', '<img src="images/x.png" alt="a" data-align="center">\n\n<!-- vardik-empty-line -->'],
    ['table', '| a |\n|---|\n| 1 |', '<table style="min-width: 25px;"><colgroup><col style="min-width: 25px;"></colgroup><tbody><tr><th><p>a</p></th></tr><tr><td><p>1</p></td></tr></tbody></table>\n\n<!-- vardik-empty-line -->'],
  ])('%s', (_name, body, saved) => {
    const first = editorHtmlToMarkdown(serialise(markdownToEditorHtml(body)));
    expect(first).toBe(saved);
    expect(editorHtmlToMarkdown(serialise(markdownToEditorHtml(first)))).toBe(saved);
  });
});
