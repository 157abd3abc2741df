import { describe, expect, it } from 'vitest';
import { sanitizeExportHtml } from './exportHtml';

describe('sanitizeExportHtml', () => {
  it('keeps what the editor writes', () => {
    const editor = [
      '<h2 style="text-align: center;">Title</h2>',
      '<p><strong>b</strong> <span style="color: #e11d48">red</span> <mark data-color="#fde68a" style="background-color: #fde68a; color: inherit">hi</mark> <span data-font-size="18px" style="font-size: 18px">big</span> <a href="https://example.org" target="_blank">link</a></p>',
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><label><input type="checkbox" checked="checked"><span></span></label><div><p>done</p></div></li></ul>',
      '<pre class="code-block"><code>ls -la</code></pre>',
      '<img src="asset://localhost/%2Fhome%2Fu%2Fw%2Fimages%2Fa.png" data-align="center" data-width-percent="50" style="width: 50%;">',
      '<img src="images/b.png" data-align="left">',
      '<img src="data:image/png;base64,iVBORw0KGgo=">',
      '<p><a href="setup.md">note</a> <a href="../docs/tar.md#flags">flags</a> <a href="#usage">heading</a> <a href="?q=1">query</a></p>',
    ].join('');
    expect(sanitizeExportHtml(editor)).toBe(editor);
  });

  it.each([
    ['a script', '<p>a</p><script>alert(1)</script>', '<p>a</p>'],
    ['an event handler', '<img src="images/a.png" onerror="alert(1)">', '<img src="images/a.png">'],
    ['a javascript: link', '<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
    ['links with other schemes, in any case, with controls inside', '<a href="JavaScript:alert(1)">a</a><a href="java&#x09;script:x">b</a><a href=" &#1;javascript:x">c</a><a href="data:text/html,x">d</a><a href="vbscript:x">e</a><a href="file:///etc/passwd">f</a>', '<a>a</a><a>b</a><a>c</a><a>d</a><a>e</a><a>f</a>'],
    ['a frame', '<iframe src="https://example.org"></iframe><p>b</p>', '<p>b</p>'],
    ['an object', '<object data="x.swf"></object><embed src="x.swf">', ''],
    ['a style sheet', '<style>body{display:none}</style><p>c</p>', '<p>c</p>'],
    ['a form', '<form action="https://example.org"><input name="q"></form>', '<input name="q">'],
    ['an svg script', '<svg><script>alert(1)</script><a href="javascript:alert(1)"><text>t</text></a></svg>', '<svg><a><text>t</text></a></svg>'],
  ])('removes %s', (_name, html, expected) => {
    expect(sanitizeExportHtml(html)).toBe(expected);
  });
});
