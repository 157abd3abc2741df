// The menu over selected text: clipboard entries, and the Format and Paragraph submenus whose
// entries toggle and show the state at the selection.
import type { Editor } from '@tiptap/core';
import { actionRange, copyRange, pasteClipboardText } from '../clipboardText';
import { ContextMenuFrame, MenuDivider, MenuItem, Submenu } from './MenuParts';
import { placeTextSubmenu, TEXT_SUBMENU_SIZE, windowViewport } from './placement';
import type { MenuState } from './useMenuState';

type MarkName = 'bold' | 'italic' | 'underline' | 'strike' | 'superscript' | 'subscript';

const FORMAT_ENTRIES: { mark: MarkName; label: string; hint?: string }[] = [
  { mark: 'bold', label: 'Bold', hint: 'Ctrl+B' },
  { mark: 'italic', label: 'Italic', hint: 'Ctrl+I' },
  { mark: 'underline', label: 'Underline', hint: 'Ctrl+U' },
  { mark: 'strike', label: 'Strikethrough' },
  { mark: 'superscript', label: 'Superscript' },
  { mark: 'subscript', label: 'Subscript' },
];

const ALIGN_ENTRIES = [
  { align: 'left', label: 'Align Left' },
  { align: 'center', label: 'Align Center' },
  { align: 'right', label: 'Align Right' },
] as const;

export function TextContextMenu({ editor, menus, readOnly }: { editor: Editor; menus: MenuState; readOnly: boolean }) {
  const at = menus.textMenu;
  if (!at) return null;

  const copy = async (cut: boolean) => {
    const range = actionRange(editor, menus.textSelection.current);
    // A refused clipboard stops here: nothing deleted, the menu and its selection stay.
    if (await copyRange(editor, range, cut)) menus.closeTextMenu();
  };
  const paste = async () => {
    await pasteClipboardText(editor);
    menus.closeTextMenu();
    menus.setEditorMenu(null);
  };
  const onSelection = () => {
    const chain = editor.chain().focus();
    const saved = menus.textSelection.current;
    return saved ? chain.setTextSelection(saved) : chain;
  };
  const enterSubmenuItem = (name: 'format' | 'paragraph') => (event: React.MouseEvent<HTMLDivElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    menus.openSubmenu(name, placeTextSubmenu(rect, TEXT_SUBMENU_SIZE[name], windowViewport()));
  };
  const formatAt = menus.submenu === 'format' ? menus.submenuPositions.format : undefined;
  const paragraphAt = menus.submenu === 'paragraph' ? menus.submenuPositions.paragraph : undefined;

  return (
    <>
      <ContextMenuFrame at={at} className="context-menu text-context-menu" minWidth={180} label="Text">
        {!readOnly && <MenuItem label="Cut" hint="Ctrl+X" onSelect={() => void copy(true)} />}
        <MenuItem label="Copy" hint="Ctrl+C" onSelect={() => void copy(false)} />
        {!readOnly && (
          <>
            <MenuItem label="Paste" hint="Ctrl+V" onSelect={() => void paste()} />
            <MenuDivider />
            <MenuItem
              label="Format"
              submenu
              onMouseEnter={enterSubmenuItem('format')}
              onMouseLeave={menus.scheduleSubmenuClose}
            />
            <MenuItem
              label="Paragraph"
              submenu
              onMouseEnter={enterSubmenuItem('paragraph')}
              onMouseLeave={menus.scheduleSubmenuClose}
            />
          </>
        )}
      </ContextMenuFrame>
      {formatAt && (
        <Submenu
          at={formatAt}
          minWidth={160}
          label="Format"
          onEnter={menus.cancelSubmenuClose}
          onLeave={menus.scheduleSubmenuClose}
        >
          {FORMAT_ENTRIES.map(({ mark, label, hint }) => (
            <MenuItem
              key={mark}
              label={label}
              hint={hint}
              checked={editor.isActive(mark)}
              onSelect={() => void onSelection().toggleMark(mark).run()}
            />
          ))}
        </Submenu>
      )}
      {paragraphAt && (
        <Submenu
          at={paragraphAt}
          minWidth={140}
          label="Paragraph"
          onEnter={menus.cancelSubmenuClose}
          onLeave={menus.scheduleSubmenuClose}
        >
          {ALIGN_ENTRIES.map(({ align, label }) => (
            <MenuItem
              key={align}
              label={label}
              checked={editor.isActive({ textAlign: align })}
              onSelect={() => void onSelection().setTextAlign(align).run()}
            />
          ))}
        </Submenu>
      )}
    </>
  );
}
