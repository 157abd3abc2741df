import { Marked } from 'marked';
import { describe, expect, it } from 'vitest';
import commonmark from 'commonmark-spec';
import { listNote, logNote, proseNote, sectionsNote, smallNote } from '../test-support/largeNotes.js';
import { anchoredAtStart, mayBeSetextHeading } from './lexerAtPosition';
import { lineEndsBetweenMarks } from './lineEndsBetweenMarks';
import { MARKED_OPTIONS, markdownParser } from './markdownToHtml';
import { tagLikeTextAsText } from './tagLikeText';

// The converter as it was configured before its rules were tried only where a match can start.
const reference = new Marked(MARKED_OPTIONS).use(tagLikeTextAsText, lineEndsBetweenMarks);

const fixtures = Object.entries(import.meta.glob('../test-support/notes/*.md', { query: '?raw', import: 'default', eager: true })) as [
  string,
  string,
][];

// Where the rewritten rules could part from the converter's own: setext underlines, links of
// every form, code spans and tags that emphasis skips, lists with lazy lines.
const EDGES = [
  'Title\n===\n\ntext\n---\n\nnot\n\n---\n\na\nb\n  ---\n\n    code\n---\n\n> quote\n---\n\n- item\n---\n',
  'para\n= = =\n\npara\n--- x\n\n[ref]: /url\nAfter def\n===\n\n<div>\nhtml\n</div>\n---\n',
  '[a](b) [a](b "t") [a](<b c>) [a]( b ) [a](b(c)) [a](b\\)c) [a [b]](c) [`]`](d) [a\\]b](c) ![i](p.png) [](x) [a]()',
  '[a](b "unclosed [a]((b) [a](b (c) d) [a](\n b\n) [a\nb](c) [a](https://x.y/z?q=1&r=2#f) [a](mailto:x@y)',
  '*[a](b)* **`code*`** _<span>x_</span>_ *a `*` b* [*a*](b*) <a href="x">*y*</a> ~~[s](t)~~ *a [b* c](d)',
  '*a [`b](c)` d* **x [`y`](z) w** _[a `]` b](c)_ *[`*`](u)* *a [b](`c*`) d*',
  '- a\n  - b\nlazy\n- c\n\n  d\n1. one\n2) two\n\n* * *\n- [ ] task\n- [x] done\n',
  'Step 1: **check it** with `kubectl get pods -n ns1` or see [docs](https://ex.com/1) first.\n',
  '<file> <path/to/file> <host:port> <https://x.y> <b>bold</b> mkfs.<type>\n\n<CR>\n',
  '| a | b |\n|---|:-:|\n| `c|d` | [e](f) |\n\nx | y\n--- | ---\n1 | 2\n',
  // Text runs that end early at an address: inside the run, or after a mark that an address goes on through.
  'see www.x.org, (www.y.z) and *www.w.v*\n\nor Http://a.b/c, xftp://d and (ftp://e)\n\nline  \nbreak and tail  \n\nwrite to cd@e.f, x*y@z.w, (mailto:m@n.o) or xmpp:p@q.r\n\n```a``` ~x~ _u_ \\\\* e_f_g\n',
];

describe('the converter, with its rules tried where a match can start', () => {
  it('gives the same HTML for every example of the standard', () => {
    for (const { markdown, number } of commonmark.tests) {
      const text = markdown.replace(/→/g, '\t');
      expect([number, markdownParser.parse(text)]).toEqual([number, reference.parse(text)]);
    }
  });

  it.each([
    ['the standard itself, as one document', commonmark.text],
    ...fixtures.map(([name, text]): [string, string] => [name, text]),
    ...EDGES.map((text, i): [string, string] => [`edge case ${i}`, text]),
  ])('gives the same HTML for %s', (_name, text) => {
    expect(markdownParser.parse(text)).toBe(reference.parse(text));
  });

  it.each([
    ['prose', proseNote(2000)],
    ['a long list', listNote(5000)],
    ['sections', sectionsNote(1000)],
    ['a log in a code block', logNote(4000)],
    ['a small note', smallNote()],
    ['all of them in one note', [proseNote(200), listNote(300), sectionsNote(100), logNote(100)].join('\n')],
  ])('gives the same HTML for a large note: %s', (_name, text) => {
    expect(markdownParser.parse(text)).toBe(reference.parse(text));
  });
});

describe('the conditions the rewritten rules rest on', () => {
  it.each([
    ['^a', true],
    ['^a|^b', true],
    ['^(?:a|b)', true],
    ['^a|b', false],
    ['a', false],
    ['^[|]b|^c', true],
    ['^\\|b', true],
    ['^(a|b)|c', false],
    ['^a|', false],
  ])('%s is anchored at the start everywhere: %s', (source, anchored) => {
    expect(anchoredAtStart(source)).toBe(anchored);
  });

  it.each([
    ['Title\n===', true],
    ['Title\n  ---  \nmore', true],
    ['a\nb\n---\n', true],
    ['a\n\n---', false],
    ['a\n \t\n---', false],
    ['a\n    ---', false],
    ['a\n--- x', false],
    ['---', false],
    ['a\nb', false],
  ])('%j may be a setext heading: %s', (text, may) => {
    expect(mayBeSetextHeading(text)).toBe(may);
  });
});
