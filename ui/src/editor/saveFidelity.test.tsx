// Notes in the shapes a command notebook holds, through the real opening and saving: the note
// store reads the file, the Editor mounts it as the page does, Ctrl+S writes it.
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import type { JSONContent, Editor as TiptapEditor } from '@tiptap/core';
import type { Token } from 'marked';
import { afterAll, afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '../host/fakeHost';
import { splitNoteFile } from '../note/frontmatter';
import { markdownParser } from '../note/markdownToHtml';
import { useNoteStore } from '../stores/noteStore';
import { resetStores } from '../stores/resetStores';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { installLayoutStubs, pressKey, typeText } from '../test-support/editorHarness';
import Editor from './Editor';

const W = '/home/u/vardik-workspace';
const notes = Object.entries(import.meta.glob('../test-support/notes/*.md', { query: '?raw', import: 'default', eager: true }))
  .map(([path, text]) => ({ name: path.replace(/^.*\/|\.md$/g, ''), body: (text as string).replace(/\n$/, '') }))
  .sort((a, b) => a.name.localeCompare(b.name));

let host: FakeHost;
let file = '';
let written: string[] = [];

beforeEach(() => {
  installLayoutStubs();
  resetStores();
  written = [];
  host = installFakeHost({
    read_note: () => ({ raw: file }),
    save_note: ({ content }) => void written.push(content as string),
  });
  useWorkspaceStore.setState({ workspacePath: W });
});
afterEach(() => {
  cleanup();
  host.restore();
});

type Edit = (editor: TiptapEditor) => void;
// The view deletes a character from the changed DOM, which jsdom does not edit: the same step.
const typeAndDelete: Edit = (editor) => {
  typeText(editor, 'x');
  const { from } = editor.state.selection;
  editor.view.dispatch(editor.state.tr.delete(from - 1, from));
};
const typeAndUndo: Edit = (editor) => {
  typeText(editor, 'x');
  pressKey(editor, 'z', { ctrl: true });
};

/** Opens a body as the sidebar does, optionally edits it, saves with Ctrl+S; the document and the body written. */
async function openAndSave(body: string, edit?: Edit) {
  file = `${body}\n`;
  await act(() => useNoteStore.getState().openNote('commands/note.md', W));
  render(<Editor />);
  const editor = (document.querySelector('.editor-surface') as HTMLElement & { editor: TiptapEditor }).editor;
  const opened = shown(editor.getJSON());
  if (edit) act(() => edit(editor));
  await act(async () => void fireEvent.keyDown(window, { key: 's', ctrlKey: true }));
  cleanup();
  return { opened, saved: splitNoteFile(written.pop() ?? '').body.replace(/\n$/, '') };
}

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

const withoutAddedLastLine = (saved: string) => saved.replace(/\n\n<!-- vardik-empty-line -->$/, '');
const blankOnlyLines = (text: string) => text.split('\n').filter((line) => /^[ \t]+$/.test(line)).length;
const outcome = { identical: [] as string[], equivalent: [] as string[] };

describe('a command notebook note', () => {
  it.each(notes)('$name keeps its commands and text, and saves the same with or without an undone edit', async ({ name, body }) => {
    const first = await openAndSave(body);
    const code = codeOf(body);
    expect(codeOf(first.saved)).toEqual(code);
    // Only code may hold a line of blanks.
    expect(blankOnlyLines(first.saved)).toBeLessThanOrEqual(blankOnlyLines(code.join('\n')));
    // After a real change the editor's own last paragraph (after a last block that is no paragraph)
    // is written as the empty-line marker; apart from it, an undone edit saves what no edit saves.
    for (const edit of [typeAndDelete, typeAndUndo]) expect(withoutAddedLastLine((await openAndSave(body, edit)).saved)).toBe(first.saved);
    const again = await openAndSave(first.saved);
    expect(again.opened).toEqual(first.opened);
    expect(again.saved).toBe(first.saved);
    (first.saved === body ? outcome.identical : outcome.equivalent).push(name);
  }, 60_000);

  afterAll(() => {
    console.info(`${notes.length} notes: ${outcome.identical.length} byte-identical, ${outcome.equivalent.length} equivalent (${outcome.equivalent.join(', ')})`);
  });
});
