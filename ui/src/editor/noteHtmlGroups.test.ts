// Opening a note block by block gives what opening it whole gives: the same editor HTML, and the
// same document, for every fixture and every example of the standard; and the body maps to it.
import commonmark from 'commonmark-spec';
import { describe, expect, it } from 'vitest';
import { markdownToEditorHtml } from '../note/markdownToHtml';
import { NoteSource } from '../note/noteSource';
import { makeEditor } from '../test-support/editorHarness';
import { PARSE_OPTIONS } from './content';
import { parseNoteHtml } from './noteHtml';
import { parseNoteHtmlGroups } from './noteHtmlGroups';
import { noteSourceIO } from './sourceIO';

const fixtures = Object.entries(import.meta.glob('../test-support/notes/*.md', { query: '?raw', import: 'default', eager: true })).map(
  ([path, text]) => [path.replace(/^.*\/|\.md$/g, ''), text as string] as const,
);
const examples = commonmark.tests.map((t) => [`example ${t.number}`, t.markdown] as const);
const hostile = [
  ['a forged boundary', 'a\n\n<!--vardik-block-0 0-->\n\nb'],
  ['a textarea left open', 'a\n\n<textarea>\n\nb\n\nc'],
  ['CR LF and a lone CR', 'a\r\nb\r\n\r\nc\rd\r\n'],
  ['inline pieces on both sides of a boundary', '<b>x</b>\n\n<i>y</i>\n\nz'],
] as const;

const NESTED_HTML = ['readme-html'];

describe('a body read block by block', () => {
  const { schema } = makeEditor('');
  it.each([...fixtures, ...examples, ...hostile])('%s', (_name, body) => {
    const source = NoteSource.read(body);
    expect(source.html).toBe(markdownToEditorHtml(body));
    const whole = parseNoteHtml(schema, source.html!, PARSE_OPTIONS);
    const groups = parseNoteHtmlGroups(schema, source.editorHtml!, PARSE_OPTIONS, source.boundary, source.boundaries);
    if (!groups) return;
    expect(groups.content.eq(whole), 'the same document').toBe(true);
    // A note of plain blocks is read block by block; raw HTML that nests across blocks is read whole.
    if (fixtures.some(([name, text]) => text === body && !NESTED_HTML.includes(name))) expect(groups.cuts.every(Boolean), 'every boundary a cut').toBe(true);
    const doc = schema.topNodeType.create(null, groups.content);
    source.bind(doc, groups, noteSourceIO(schema, null));
    expect(source.bound).toBe(true);
    expect(source.write(doc)?.body).toBe(body);
  });
});
