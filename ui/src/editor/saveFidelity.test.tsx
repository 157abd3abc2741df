// Notes in the shapes a command notebook holds, through the real opening and saving: the note
// store reads the file, the Editor mounts it as the page does, Ctrl+S writes it.
import type { JSONContent } from '@tiptap/core';
import type { Token } from 'marked';
import { afterAll, describe, expect, it } from 'vitest';
import { markdownParser } from '../note/markdownToHtml';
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
