// A note through the real opening and saving, for tests: the note store reads the file, the
// Editor mounts it as the page does, an optional edit, then Ctrl+S writes it.
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import type { JSONContent, Editor as TiptapEditor } from '@tiptap/core';
import type { Transaction } from '@tiptap/pm/state';
import { afterEach, beforeEach, expect, vi } from 'vitest';
import Editor from '../editor/Editor';
import { installFakeHost, type FakeHost } from '../host/fakeHost';
import { splitNoteFile } from '../note/frontmatter';
import { useNoteStore } from '../stores/noteStore';
import { resetStores } from '../stores/resetStores';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { installLayoutStubs, pressKey, typeText } from './editorHarness';
import { WAIT_BOUND_MS } from './waitBound';

const W = '/home/u/vardik-workspace';

export type Edit = (editor: TiptapEditor) => void;

// The view deletes a character from the changed DOM, which jsdom does not edit: the same step.
export const typeAndDelete: Edit = (editor) => {
  typeText(editor, 'x');
  const { from } = editor.state.selection;
  editor.view.dispatch(editor.state.tr.delete(from - 1, from));
};

export const typeAndUndo: Edit = (editor) => {
  typeText(editor, 'x');
  pressKey(editor, 'z', { ctrl: true });
};

export interface RoundTrip {
  /** The editor's HTML and document right after opening, before any edit. */
  openedHtml: string;
  opened: JSONContent;
  /** The document after the edit. */
  edited: JSONContent;
  /** The body Ctrl+S wrote, without its final line break. */
  saved: string;
  /** The whole file Ctrl+S wrote. */
  written: string;
}

/** Registers the fake host and stores for each test of the calling file. */
export function useNoteRoundTrip(): { openAndSave(body: string, edit?: Edit | Edit[], file?: string): Promise<RoundTrip> } {
  let host: FakeHost;
  let file = '';
  let written: string[] = [];
  beforeEach(() => {
    installLayoutStubs();
    resetStores();
    written = [];
    host = installFakeHost({
      read_note: () => ({ raw: file }),
      save_note: ({ content }) => {
        written.push(content as string);
        file = content as string;
      },
    });
    useWorkspaceStore.setState({ workspacePath: W });
  });
  afterEach(() => {
    cleanup();
    host.restore();
  });

  return {
    async openAndSave(body, edit, whole) {
      file = whole ?? `${body}\n`;
      await act(() => useNoteStore.getState().openNote('commands/note.md', W));
      render(<Editor />);
      const editor = (document.querySelector('.editor-surface') as HTMLElement & { editor: TiptapEditor }).editor;
      const openedHtml = editor.getHTML();
      const opened = editor.getJSON();
      let edited = opened;
      // Several edits: each saved with Ctrl+S before the next.
      const edits = edit === undefined ? [undefined] : Array.isArray(edit) ? edit : [edit];
      for (const step of edits) {
        if (step) {
          // An edit the editor dropped would save what no edit saves, and pass for one taken back.
          let changes = 0;
          const count = ({ transaction }: { transaction: Transaction }) => void (changes += transaction.docChanged ? 1 : 0);
          editor.on('transaction', count);
          act(() => step(editor));
          editor.off('transaction', count);
          expect(changes, 'changes the edit made to the document').toBeGreaterThan(0);
          edited = editor.getJSON();
        }
        const saves = written.length;
        await act(async () => void fireEvent.keyDown(window, { key: 's', ctrlKey: true }));
        // The save waits for the digest of the file it checks against before it writes.
        await act(() => vi.waitFor(() => expect(written.length).toBeGreaterThan(saves), WAIT_BOUND_MS));
      }
      cleanup();
      const last = written.pop() ?? '';
      return { openedHtml, opened, edited, saved: splitNoteFile(last).body.replace(/\n$/, ''), written: last };
    },
  };
}
