// The open note as rich text: the formatting toolbar, the editable surface in its scroll
// container, and the menus. Loaded as a module of its own on first use.
import type { Editor as TiptapEditor } from '@tiptap/core';
import { useCallback, useRef } from 'react';
import { useLanguage } from '../i18n/useLanguage';
import { useNoteStore } from '../stores/noteStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { useAutosave, useSaveShortcut } from './autosave';
import { EditorContextMenu } from './menus/EditorContextMenu';
import { routeContextMenu } from './menus/routeContextMenu';
import { TextContextMenu } from './menus/TextContextMenu';
import { useMenuState } from './menus/useMenuState';
import { EditorToolbar } from './toolbar/EditorToolbar';
import { useEditorTick, useNoteEditor } from './useNoteEditor';
import './editor.css';

export default function Editor() {
  const hasNote = useNoteStore((s) => s.currentNote !== null);
  // While the Editor is shown at all, Ctrl+S is the note's save and never the page's.
  useSaveShortcut();
  return hasNote ? <NoteEditor /> : <NoNoteSelected />;
}

function NoNoteSelected() {
  const { t } = useLanguage();
  return (
    <div className="editor-area">
      <div className="editor-placeholder">
        <h3>{t('noNoteSelected')}</h3>
        <p>{t('searchNotes')}</p>
      </div>
    </div>
  );
}

function NoteEditor() {
  const { t } = useLanguage();
  const workspacePath = useWorkspaceStore((s) => s.workspacePath);
  const readOnly = useNoteStore((s) => s.isLocked);
  const container = useRef<HTMLDivElement>(null);
  const editor = useNoteEditor({ container, workspacePath, placeholder: t('startTyping'), readOnly });
  const menus = useMenuState();
  useEditorTick(editor, menus.textMenu !== null);
  useAutosave();

  const onContextMenu = useCallback(
    (event: React.MouseEvent<HTMLDivElement>) => {
      if (!editor || !container.current) return;
      const route = routeContextMenu(editor.view, event.target, container.current);
      if (!route) return;
      event.preventDefault();
      const at = { left: event.clientX, top: event.clientY };
      if (route.kind === 'text') {
        const { from, to } = editor.state.selection;
        menus.openTextMenu(at, from === to ? null : { from, to });
      } else {
        // Images get the editor menu until the image menu is in place.
        menus.setEditorMenu(at);
      }
    },
    [editor, menus],
  );

  return (
    <div className="editor-area">
      <EditorToolbar editor={editor} menus={menus} disabled={readOnly} />
      {readOnly && (
        <div className="editor-locked-notice" role="status">
          {t('noteLockedReadOnly')}
        </div>
      )}
      <div className="editor-content-shell">
        <div className="editor-content" ref={container} onContextMenu={onContextMenu} />
      </div>
      {editor && <Menus editor={editor} menus={menus} readOnly={readOnly} />}
    </div>
  );
}

function Menus({ editor, menus, readOnly }: { editor: TiptapEditor; menus: ReturnType<typeof useMenuState>; readOnly: boolean }) {
  return (
    <>
      <TextContextMenu editor={editor} menus={menus} readOnly={readOnly} />
      <EditorContextMenu editor={editor} menus={menus} readOnly={readOnly} />
    </>
  );
}
