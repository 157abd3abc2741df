// Notes in the shapes a command notebook holds, through the real opening and saving: the note
// store reads the file, the Editor mounts it as the page does, Ctrl+S writes it.
import type { JSONContent } from '@tiptap/core';
import type { Token } from 'marked';
import { afterAll, describe, expect, it } from 'vitest';
import { markdownParser, markdownToEditorHtml } from '../note/markdownToHtml';
import { caretAfter, typeText } from '../test-support/editorHarness';
import { typeAndDelete, typeAndUndo, useNoteRoundTrip } from '../test-support/noteRoundTrip';

const notes = Object.entries(import.meta.glob('../test-support/notes/*.md', { query: '?raw', import: 'default', eager: true }))
  .map(([path, text]) => ({ name: path.replace(/^.*\/|\.md$/g, ''), body: (text as string).replace(/\n$/, '') }))
  .sort((a, b) => a.name.localeCompare(b.name));

const { openAndSave } = useNoteRoundTrip();

function codeOf(body: string): string[] {
  const found: string[] = [];
  markdownParser.walkTokens(markdownParser.lexer(body), (token: Token) => {
    if (token.type === 'codespan' || token.type === 'code') found.push(`${token.type}: ${token.text}`);
  });
  return found;
}

/** The document as it shows: outside code, a line feed or a run of blanks shows as one blank. */
function shown(node: JSONContent, inCode = false): JSONContent {
  const code = inCode || node.type === 'codeBlock';
  const text = node.text !== undefined && !code && !node.marks?.some((m) => m.type === 'code') ? node.text.replace(/\s+/g, ' ') : node.text;
  return { ...node, ...(text !== undefined && { text }), ...(node.content && { content: node.content.map((c) => shown(c, code)) }) };
}

const blankOnlyLines = (text: string) => text.split('\n').filter((line) => /^[ \t]+$/.test(line)).length;
const outcome = { identical: [] as string[], equivalent: [] as string[] };

describe('a command notebook note', () => {
  it.each(notes)('$name keeps its commands and text, and saves the same with or without an undone edit', async ({ name, body }) => {
    const first = await openAndSave(body);
    const code = codeOf(body);
    expect(codeOf(first.saved)).toEqual(code);
    // Only code may hold a line of blanks.
    expect(blankOnlyLines(first.saved)).toBeLessThanOrEqual(blankOnlyLines(code.join('\n')));
    // An edit taken back saves what no edit saves, the editor's own last paragraph not added.
    for (const edit of [typeAndDelete, typeAndUndo]) expect((await openAndSave(body, edit)).saved).toBe(first.saved);
    const again = await openAndSave(first.saved);
    expect(shown(again.opened)).toEqual(shown(first.opened));
    expect(again.saved).toBe(first.saved);
    (first.saved === body ? outcome.identical : outcome.equivalent).push(name);
  }, 60_000);

  afterAll(() => {
    console.info(`${notes.length} notes: ${outcome.identical.length} byte-identical, ${outcome.equivalent.length} equivalent (${outcome.equivalent.join(', ')})`);
  });
});

/** The lines of each top-level block of a body, as the reader tells them, with a word found once in the note. */
function middleBlock(body: string): { first: number; end: number; word: string } | null {
  const tokens = markdownParser.lexer(body);
  let line = 0;
  const blocks: { first: number; end: number; token: Token }[] = [];
  for (const token of tokens) {
    const lines = token.raw.split('\n').length - 1;
    if (token.type !== 'space') blocks.push({ first: line, end: line + Math.max(1, token.raw.replace(/\n+$/, '').split('\n').length), token });
    line += lines;
  }
  const candidates = blocks.filter(({ token }) => ['paragraph', 'heading', 'list', 'blockquote'].includes(token.type));
  for (let i = Math.floor(candidates.length / 2), tries = 0; tries < candidates.length; tries++, i = (i + 1) % candidates.length) {
    const shown = new DOMParser().parseFromString(markdownToEditorHtml(candidates[i].token.raw), 'text/html').body.textContent ?? '';
    const words = (shown.match(/[A-Za-z]{4,}/g) ?? []).filter((w) => body.split(w).length === 2);
    if (words.length) return { first: candidates[i].first, end: candidates[i].end, word: words[0] };
  }
  return null;
}

describe('one word typed into a note', () => {
  it.each(notes)('$name: changes only the block it was typed in', async ({ body }) => {
    const block = middleBlock(body);
    if (!block) return;
    const { saved } = await openAndSave(body, (editor) => {
      caretAfter(editor, block.word);
      typeText(editor, ' typed');
    });
    const read = body.split('\n');
    const written = saved.split('\n');
    let head = 0;
    while (head < read.length && read[head] === written[head]) head += 1;
    let tail = 0;
    while (tail < read.length - head && read[read.length - 1 - tail] === written[written.length - 1 - tail]) tail += 1;
    expect(head, 'lines kept before the block').toBeGreaterThanOrEqual(block.first);
    expect(tail, 'lines kept after the block').toBeGreaterThanOrEqual(read.length - block.end);
    expect(saved).toContain('typed');
  });
});
