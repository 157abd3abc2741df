// The editor object of one Editor instance: created once the scroll container exists, loaded
// from the note store, destroyed on unmount (and made anew only for another workspace).
import { Editor } from '@tiptap/core';
import { useEffect, useReducer, useRef, useState, type RefObject } from 'react';
import { useNoteStore } from '../stores/noteStore';
import { loadNoteContent, PARSE_OPTIONS } from './content';
import { editorExtensions } from './extensions';
import { captureView, restoreView } from './noteView';
import { clearOpenEditor, setOpenEditor } from './openEditor';
import { prepareJoinWhenIdle, prepareWhenIdle } from './prepareSource';
import { noteSourceIO } from './sourceIO';

/** The class of the editable surface; the style sheet and the outline find it by this name. */
export const SURFACE_CLASS = 'editor-surface';

const REFOCUS_DELAY_MS = 100;

export interface NoteEditorOptions {
  container: RefObject<HTMLDivElement | null>;
  workspacePath: string | null;
  placeholder: string;
  readOnly: boolean;
}

/**
 * Focus at once, leaving the view where it is (a note opens at its top). The framework's own
 * focus finishes a frame later, when the user may already have gone elsewhere (Ctrl+F right
 * after opening a note).
 */
function focusNow(editor: Editor): void {
  editor.view.focus();
}

export function useNoteEditor({ container, workspacePath, placeholder, readOnly }: NoteEditorOptions) {
  const [editor, setEditor] = useState<Editor | null>(null);
  // Taken when the editor is created; later changes do not rebuild it.
  const fixed = useRef({ placeholder, readOnly });

  useEffect(() => {
    const element = container.current;
    if (!element) return;
    const { placeholder: text, readOnly: locked } = fixed.current;
    let created: Editor;
    try {
      created = new Editor({
        element,
        extensions: editorExtensions({ placeholder: text }),
        // The note comes in once, below.
        content: null,
        parseOptions: PARSE_OPTIONS,
        editable: !locked,
        // The host's content policy admits no style element without its nonce.
        injectCSS: false,
        editorProps: {
          attributes: {
            class: SURFACE_CLASS,
            spellcheck: 'false',
            autocorrect: 'off',
            autocapitalize: 'off',
            autocomplete: 'off',
          },
        },
        // The whole note is serialised only when something reads it (a save, an export).
        onUpdate: () => useNoteStore.getState().markChanged(),
      });
    } catch (error) {
      console.error('Editor initialization failed:', error);
      return;
    }
    // Loaded without raising a change. This also adds the trailing paragraph, which must come
    // before any other transaction (a focus) could add it as a change.
    const { currentContent, currentBody, openGeneration, noteFile } = useNoteStore.getState();
    const note = { html: currentContent, body: currentBody, source: noteFile?.source ?? null };
    if (!loadNoteContent(created, note, workspacePath, noteSourceIO(created.schema, workspacePath))) created.setEditable(false);
    const stopOutline = note.source ? prepareWhenIdle(note.source) : () => {};
    const stopJoin = noteFile ? prepareJoinWhenIdle(noteFile) : () => {};
    // Back to the document as loaded (an edit undone) is back to the note as stored: the save
    // writes what a save without the edit writes, not the editor's own trailing paragraph.
    const loaded = created.state.doc;
    const source = {
      openGeneration,
      read: () => (created.state.doc.eq(loaded) ? currentContent : created.getHTML()),
      doc: () => created.state.doc,
      view: () => captureView(created, element),
    };
    useNoteStore.getState().attachContentSource(source);
    setOpenEditor(created);
    // Shown again as its file now stands: where the user was, focused only if it was.
    const { pendingView } = useNoteStore.getState();
    const kept = pendingView?.generation === openGeneration ? pendingView.view : null;
    if (kept) {
      useNoteStore.setState({ pendingView: null });
      restoreView(created, element, kept);
    }
    if (!kept || kept.focused) focusNow(created);
    setEditor(created);
    // Once more, for a focus lost while the note was opening; not when the user has clicked or
    // pressed a key since (an outline entry, the find bar): taking the focus back from there
    // would scroll to the caret or swallow what they type.
    let userActed = false;
    const onUserAction = () => {
      userActed = true;
    };
    document.addEventListener('pointerdown', onUserAction, true);
    document.addEventListener('keydown', onUserAction, true);
    const stopWatching = () => {
      document.removeEventListener('pointerdown', onUserAction, true);
      document.removeEventListener('keydown', onUserAction, true);
    };
    const refocus = setTimeout(() => {
      stopWatching();
      if (!created.isDestroyed && !userActed && !created.view.hasFocus() && (!kept || kept.focused)) focusNow(created);
    }, REFOCUS_DELAY_MS);
    return () => {
      stopOutline();
      stopJoin();
      clearTimeout(refocus);
      stopWatching();
      // Edits not read yet go to the store while the editor can still give them.
      useNoteStore.getState().detachContentSource(source);
      clearOpenEditor(created);
      created.destroy();
      setEditor(null);
    };
  }, [container, workspacePath]);

  return editor;
}

/** Re-renders on every transaction of the editor while `active` (menus showing live state). */
export function useEditorTick(editor: Editor | null, active: boolean): void {
  const [, tick] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    if (!editor || !active) return;
    editor.on('transaction', tick);
    return () => {
      editor.off('transaction', tick);
    };
  }, [editor, active]);
}
