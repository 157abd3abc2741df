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
import { FindBar, FindMarkers } from './find/FindBar';
import { useFindBar } from './find/useFindBar';
import { ImageContextMenu, useImageMenu, type ImageMenuState } from './images/ImageContextMenu';
import { insertImageFromFile } from './images/insertImage';
import { usePasteImage } from './images/usePasteImage';
import { NoNoteSelected } from './NoNoteSelected';
import './editor.css';

export default function Editor() {
  const hasNote = useNoteStore((s) => s.currentNote !== null);
  return hasNote ? <NoteEditor /> : <NoNoteSelected />;
}

function NoteEditor() {
  const { t } = useLanguage();
  // While a note is shown, Ctrl+S is its save and never the page's.
  useSaveShortcut();
  const workspacePath = useWorkspaceStore((s) => s.workspacePath);
  const readOnly = useNoteStore((s) => s.isLocked);
  const container = useRef<HTMLDivElement>(null);
  const editor = useNoteEditor({
    container,
    workspacePath,
    placeholder: t('startTyping'),
    readOnly,
  });
  const menus = useMenuState();
  const imageMenu = useImageMenu(editor, menus);
  const find = useFindBar(editor, container);
  usePasteImage(editor, container);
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
      } else if (route.kind === 'image') {
        imageMenu.open(at, route.pos);
      } else {
        menus.setEditorMenu(at);
      }
    },
    [editor, menus, imageMenu],
  );

  return (
    <div className="editor-area">
      <EditorToolbar
        editor={editor}
        menus={menus}
        disabled={readOnly}
        onInsertImage={() => void insertImageFromFile(editor)}
      />
      <FindBar find={find} readOnly={readOnly} />
      {readOnly && (
        <div className="editor-locked-notice" role="status">
          {t('noteLockedReadOnly')}
        </div>
      )}
      <div className="editor-content-shell">
        <div className="editor-content" ref={container} onContextMenu={onContextMenu} />
        <FindMarkers find={find} />
      </div>
      {editor && <Menus editor={editor} menus={menus} imageMenu={imageMenu} readOnly={readOnly} />}
    </div>
  );
}

function Menus({
  editor,
  menus,
  imageMenu,
  readOnly,
}: {
  editor: TiptapEditor;
  menus: ReturnType<typeof useMenuState>;
  imageMenu: ImageMenuState;
  readOnly: boolean;
}) {
  return (
    <>
      <ImageContextMenu editor={editor} menus={menus} imageMenu={imageMenu} readOnly={readOnly} />
      <TextContextMenu editor={editor} menus={menus} readOnly={readOnly} />
      <EditorContextMenu editor={editor} menus={menus} readOnly={readOnly} />
    </>
  );
}
