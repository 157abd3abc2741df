// A note put into the editor shows as the schema parsed it. To every plugin a load is a change
// of the whole document; the link plugin would take it for typing and link the last word of the
// first and last blocks ("# acme.sh" became a link to http://acme.sh on opening, and the next
// save wrote it). So nothing a plugin adds to a load is kept: the load itself carries the one
// thing the document needs, its trailing paragraph.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';

/** The meta of the transaction that loads a note into the editor. */
export const NOTE_LOAD = 'vardik:note-load';

interface NoteLoadStorage {
  /** Set while a load is being dispatched. */
  loading: boolean;
}

declare module '@tiptap/core' {
  interface Storage {
    noteLoad: NoteLoadStorage;
  }
}

export const NoteLoad = Extension.create<object, NoteLoadStorage>({
  name: 'noteLoad',

  addStorage: () => ({ loading: false }),

  addProseMirrorPlugins() {
    const storage = this.storage;
    return [
      new Plugin({
        key: new PluginKey('noteLoad'),
        // What plugins append to a load, or dispatch while it is applied, is dropped.
        filterTransaction: (tr: Transaction) => !storage.loading || tr.getMeta(NOTE_LOAD) === true,
      }),
    ];
  },
});

/** Runs `dispatchLoad`, whose transaction carries NOTE_LOAD, with everything else held off. */
export function asNoteLoad(storage: NoteLoadStorage | undefined, dispatchLoad: () => void): void {
  if (!storage) return dispatchLoad();
  storage.loading = true;
  try {
    dispatchLoad();
  } finally {
    storage.loading = false;
  }
}
