// The editor's mends that look at what a change of the document left and answer with one more
// transaction: one plug-in each, run only after transactions that changed the document.
import { Extension } from '@tiptap/core';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { Plugin, PluginKey } from '@tiptap/pm/state';

export type Mend = (transactions: readonly Transaction[], old: EditorState, state: EditorState) => Transaction | null;

export const mendAfterEdits = (name: string, mend: Mend, priority?: number) =>
  Extension.create({
    name,
    ...(priority === undefined ? {} : { priority }),
    addProseMirrorPlugins() {
      return [
        new Plugin({
          key: new PluginKey(name),
          appendTransaction: (transactions, old, state) =>
            transactions.some((tr) => tr.docChanged) ? mend(transactions, old, state) : null,
        }),
      ];
    },
  });
