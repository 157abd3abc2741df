import { describe, expect, it } from 'vitest';
import { mergeBodies } from './blockMerge';
import { cutBody } from './bodyCut';
import { joinLines } from './sourceLines';
import { blockStarts } from './sourceOutline';

const BASE = ['# Deploy', '', 'First paragraph,', 'wrapped.', '', '* one', '* two', '* three', '', '> quoted', '', 'Last.', ''].join('\n');
const edit = (from: string, to: string) => BASE.replace(from, to);

describe('mergeBodies', () => {
  it.each([
    ['neither changed', BASE, BASE, BASE],
    ['only the user', edit('First', 'Our first'), BASE, edit('First', 'Our first')],
    ['only the other program', BASE, edit('Last.', 'Their last.'), edit('Last.', 'Their last.')],
    ['different paragraphs', edit('First', 'Our first'), edit('Last.', 'Their last.'), edit('First', 'Our first').replace('Last.', 'Their last.')],
    ['different items of one list', edit('* one', '* our one'), edit('* three', '* their three'), edit('* one', '* our one').replace('* three', '* their three')],
    ['a line appended and an edit at the top', edit('# Deploy', '# Our deploy'), `${BASE}\nAppended.\n`, `${edit('# Deploy', '# Our deploy')}\nAppended.\n`],
    ['the same change on both sides', edit('two', 'TWO'), edit('two', 'TWO'), edit('two', 'TWO')],
    ['the last paragraph edited, one appended after it', edit('Last.', 'Last, ours.'), `${BASE}\nAppended.\n`, `${edit('Last.', 'Last, ours.')}\nAppended.\n`],
    ['an item added after the one the user edits', edit('* two', '* our two'), edit('* two\n', '* two\n* their new\n'), edit('* two\n', '* our two\n* their new\n')],
    ['CR LF lines', BASE.replace(/\n/g, '\r\n').replace('First', 'Our first'), BASE.replace(/\n/g, '\r\n').replace('Last.', 'Their last.'), BASE.replace(/\n/g, '\r\n').replace('First', 'Our first').replace('Last.', 'Their last.')],
    ['blocks that meet, changed one on each side', edit('First', 'Our first'), edit('* one', '* their one'), edit('First', 'Our first').replace('* one', '* their one')],
  ])('%s', (_name, ours, theirs, merged) => {
    const base = ours.includes('\r') ? BASE.replace(/\n/g, '\r\n') : BASE;
    expect(mergeBodies(base, ours, theirs)).toBe(merged);
  });

  it.each([
    ['one paragraph changed apart', edit('First', 'Our first'), edit('First', 'Their first')],
    ['one item changed apart', edit('* two', '* our two'), edit('* two', '* their two')],
    ['a block the user changed, removed by the other program', edit('> quoted', '> our quote'), edit('> quoted\n\n', '')],
    ['a paragraph added at one place by both', `${BASE}\nOurs.\n`, `${BASE}\nTheirs.\n`],
  ])('no merge: %s', (_name, ours, theirs) => {
    expect(mergeBodies(BASE, ours, theirs)).toBeNull();
  });

  it.each([
    ['a paragraph appended after the last, which the user edits', 'A\n\nB', 'A\n\nB ours', 'A\n\nB\n\nC\n', 'A\n\nB ours\n\nC\n'],
    ['the final line end taken away as another paragraph changes', 'A\n\nB\n', 'A\n\nB ours\n', 'A theirs\n\nB', 'A theirs\n\nB ours'],
    ['no final line end on either side', 'A\r\n\r\nB', 'A ours\r\n\r\nB', 'A\r\n\r\nB theirs', 'A ours\r\n\r\nB theirs'],
  ])('a body without a final line end: %s', (_name, base, ours, theirs, merged) => {
    expect(mergeBodies(base, ours, theirs)).toBe(merged);
  });

  // Each row: base, the user's version, the other program's, and the join.
  it.each([
    ['the other program turned the line ends to CR LF as the user added a paragraph', 'A.\n\nB.\n', 'A.\n\nB.\n\nC.\n', 'A.\r\n\r\nB.\r\n', 'A.\r\n\r\nB.\r\n\r\nC.\r\n'],
    ['the other program only turned the line ends to CR LF', 'A.\n\nB.\n', 'A ours.\n\nB.\n', 'A.\r\n\r\nB.\r\n', 'A ours.\r\n\r\nB.\r\n'],
    ['the other program only added a byte-order mark', 'A.\n\nB.\n', 'A.\n\nB ours.\n', '\uFEFFA.\n\nB.\n', '\uFEFFA.\n\nB ours.\n'],
    ['each side deleted one of two neighbouring paragraphs', 'A.\n\nB.\n\nC.\n\nD.\n', 'A.\n\nC.\n\nD.\n', 'A.\n\nB.\n\nD.\n', 'A.\n\nD.\n'],
    ['a paragraph added at the top and the next but one deleted, the first changed outside', 'A.\n\nB.\n\nC.\n', 'P.\n\nA.\n\nC.\n', 'A theirs.\n\nB.\n\nC.\n', 'P.\n\nA theirs.\n\nC.\n'],
    ['the last paragraph deleted, one inserted and the middle one changed outside', 'A.\n\nB.\n\nC.\n', 'A.\n\nB.\n', 'A.\n\nX.\n\nB theirs.\n\nC.\n', 'A.\n\nX.\n\nB theirs.\n'],
    ['a body ending in a blank line, appended to outside', 'A.\n\nB.\n\n', 'A ours.\n\nB.\n\n', 'A.\n\nB.\n\nC.\n', 'A ours.\n\nB.\n\nC.\n'],
    ['its last paragraph edited, a body ending in a blank line appended to outside', 'A.\n\nB.\n\n', 'A.\n\nB ours.\n\n', 'A.\n\nB.\n\nC.\n', 'A.\n\nB ours.\n\nC.\n'],
    ['a paragraph written between a heading and its text, the text changed outside', '# H\nT.\n', '# H\nX.\n\nT.\n', '# H\nT theirs.\n', '# H\nX.\n\nT theirs.\n'],
    ['a paragraph written outside between two the user deleted', 'A.\n\nB.\n\nC.\n\nD.\n', 'A.\n\nD.\n', 'A.\n\nB.\n\nX.\n\nC.\n\nD.\n', 'A.\n\nX.\n\nD.\n'],
    ['the last two paragraphs deleted, one written between them outside', 'A.\n\nB.\n\nC.\n', 'A.\n', 'A.\n\nB.\n\nX.\n\nC.\n', 'A.\n\nX.\n'],
    ['items of a tight list deleted, one on each side', '* a\n* b\n* c\n* d\n', '* a\n* c\n* d\n', '* a\n* b\n* d\n', '* a\n* d\n'],
    ['a paragraph the user wrote next to one written outside', 'A.\n\nB.\n', 'A.\n\nOurs.\n\nB.\n', 'A.\n\nB.\n\nTheirs.\n', 'A.\n\nOurs.\n\nB.\n\nTheirs.\n'],
    ['the last paragraph deleted in a file without a final line end, another changed outside', 'A.\n\nB.\n\nC.', 'A.\n\nB.\n', 'A theirs.\n\nB.\n\nC.', 'A theirs.\n\nB.'],
    ['one of five paragraphs alike deleted, another of them changed outside', 'A.\n\nText.\n\nText.\n\nText.\n\nText.\n\nText.\n\nB.\n', 'A.\n\nText.\n\nText.\n\nText.\n\nText.\n\nB.\n', 'A.\n\nText.\n\nText.\n\nText, theirs.\n\nText.\n\nText.\n\nB.\n', 'A.\n\nText.\n\nText.\n\nText, theirs.\n\nText.\n\nB.\n'],
    ['one of two paragraphs alike changed, the other deleted outside', 'T.\n\nE.\n\nE.\n\nZ.', 'T.\n\nE ours.\n\nE.\n\nZ.', 'T.\n\nE.\n\nZ.', 'T.\n\nE ours.\n\nZ.'],
    ['a paragraph inserted outside right before one the user changed, after blocks alike the user deleted', 'T.\n\nE.\n\nE.\n\nZ.', 'E.\n\nZ ours.', 'T.\n\nE.\n\nE.\n\nX.\n\nZ.', 'E.\n\nX.\n\nZ ours.'],
    ['trailing spaces added outside to a line of the paragraph before the one the user changed', 'A,\nwrapped.\n\nB.\n', 'A,\nwrapped.\n\nB ours.\n', 'A,  \nwrapped.\n\nB.\n', 'A,  \nwrapped.\n\nB ours.\n'],
    ['a code block holding blank lines, changed outside after it', '```\na\n\nb\n```\n\nC.\n', '```\na\n\nb ours\n```\n\nC.\n', '```\na\n\nb\n```\n\nC theirs.\n', '```\na\n\nb ours\n```\n\nC theirs.\n'],
  ])('joins: %s', (_name, base, ours, theirs, merged) => {
    expect(mergeBodies(base, ours, theirs)).toBe(merged);
  });

  it('cuts a body at the blocks a save reads, into lines that join again into it', () => {
    for (const body of [BASE, `\n\n${BASE}`, 'no final line feed', '', '1. a\n\n2. b\n\n\n']) {
      const cut = cutBody(body);
      expect(joinLines(cut.lines)).toBe(body);
      expect(cut.starts).toEqual(blockStarts(body));
    }
  });
});
