// The menu anywhere else in the surface: paste, select the whole document, undo and redo.
import type { Editor } from '@tiptap/core';
import { pasteClipboardText } from '../clipboardText';
import { ContextMenuFrame, MenuDivider, MenuItem } from './MenuParts';
import type { MenuState } from './useMenuState';

export function EditorContextMenu({ editor, menus, readOnly }: { editor: Editor; menus: MenuState; readOnly: boolean }) {
  const at = menus.editorMenu;
  if (!at) return null;
  const act = (run: () => unknown) => () => {
    run();
    menus.setEditorMenu(null);
  };
  const paste = async () => {
    await pasteClipboardText(editor);
    menus.closeTextMenu();
    menus.setEditorMenu(null);
  };
  return (
    <ContextMenuFrame at={at} className="context-menu" minWidth={150} label="Editor">
      {!readOnly && <MenuItem label="Paste" hint="Ctrl+V" onSelect={() => void paste()} />}
      {/* The whole document, also from inside a code block. */}
      <MenuItem label="Select All" hint="Ctrl+A" onSelect={act(() => editor.chain().focus().selectAll().run())} />
      {!readOnly && (
        <>
          <MenuDivider />
          <MenuItem label="Undo" hint="Ctrl+Z" onSelect={act(() => editor.chain().focus().undo().run())} />
          <MenuItem label="Redo" hint="Ctrl+Y" onSelect={act(() => editor.chain().focus().redo().run())} />
        </>
      )}
    </ContextMenuFrame>
  );
}
