// The menu over an image: copy it, save it elsewhere, align it, scale it.
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { useCallback, useState } from 'react';
import { createPortal } from 'react-dom';
import { useLanguage } from '../../i18n/useLanguage';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import type { ImageAlign } from '../extensions/noteImage';
import { MenuItem, Submenu } from '../menus/MenuParts';
import { windowViewport, type Point } from '../menus/placement';
import { POPUP_ATTRIBUTE, useCloseRule, type MenuState } from '../menus/useMenuState';
import { copyImage, saveImageAs } from './imageActions';
import { placeSubmenu } from './placeSubmenu';

const ALIGNS: { label: string; value: ImageAlign }[] = [
  { label: 'Left', value: 'left' },
  { label: 'Center', value: 'center' },
  { label: 'Right', value: 'right' },
];

export const SCALE_PRESETS = [25, 33, 50, 67, 80, 100, 150, 200];

const SUBMENU_SIZE = { align: { width: 120, height: 100 }, scale: { width: 80, height: 280 } } as const;

interface ImageMenu {
  at: Point;
  node: PmNode;
  scale: number;
  align: ImageAlign;
}

/** The image menu's state; the closing rule it shares with the other menus closes it too. */
export function useImageMenu(editor: Editor | null, menus: MenuState) {
  const [menu, setMenu] = useState<ImageMenu | null>(null);
  const close = useCallback(() => {
    setMenu(null);
    menus.closeAll();
  }, [menus]);
  useCloseRule(menu !== null, close);

  const open = useCallback(
    (at: Point, pos: number) => {
      const node = editor?.state.doc.nodeAt(pos);
      if (!node || node.type.name !== 'image') return;
      menus.closeAll();
      setMenu({
        at,
        node,
        scale: typeof node.attrs.widthPercent === 'number' ? node.attrs.widthPercent : 100,
        align: (node.attrs.align as ImageAlign) || 'center',
      });
    },
    [editor, menus],
  );
  return { menu, open, close };
}

export type ImageMenuState = ReturnType<typeof useImageMenu>;

/** The position of this very node in the document, if it is still there. */
function positionOf(editor: Editor, node: PmNode): number | null {
  let found: number | null = null;
  editor.state.doc.descendants((candidate, pos) => {
    if (found !== null) return false;
    if (candidate === node) found = pos;
    return found === null;
  });
  return found;
}

export function ImageContextMenu({
  editor,
  menus,
  imageMenu,
  readOnly,
}: {
  editor: Editor;
  menus: MenuState;
  imageMenu: ImageMenuState;
  readOnly: boolean;
}) {
  const { t } = useLanguage();
  const { menu, close } = imageMenu;
  if (!menu) return null;
  const src = String(menu.node.attrs.src ?? '');
  const workspacePath = () => useWorkspaceStore.getState().workspacePath;

  const choose = (attrs: { align: ImageAlign } | { widthPercent: number }) => {
    const pos = positionOf(editor, menu.node);
    if (pos !== null) editor.chain().focus().setNodeSelection(pos).updateAttributes('image', attrs).run();
    close();
  };
  const enter = (name: 'align' | 'scale') => (event: React.MouseEvent<HTMLDivElement>) => {
    const { width, height } = SUBMENU_SIZE[name];
    menus.openSubmenu(name, placeSubmenu(event.currentTarget.getBoundingClientRect(), width, height, windowViewport()));
  };
  const alignAt = menus.submenu === 'align' ? menus.submenuPositions.align : undefined;
  const scaleAt = menus.submenu === 'scale' ? menus.submenuPositions.scale : undefined;

  return createPortal(
    <>
      {/* Drawn at the pointer and left there. */}
      <div
        {...{ [POPUP_ATTRIBUTE]: '' }}
        role="menu"
        aria-label="Image"
        className="context-menu"
        style={{ position: 'fixed', left: menu.at.left, top: menu.at.top, minWidth: 160, zIndex: 9999 }}
        onContextMenu={(event) => event.preventDefault()}
      >
        <MenuItem label="Copy Image" onSelect={() => void copyImage(src, workspacePath()).then((done) => done && close())} />
        <MenuItem label={t('saveImageAs')} onSelect={() => void saveImageAs(src, workspacePath()).then((done) => done && close())} />
        {!readOnly && (
          <>
            <MenuItem label="Align" submenu onMouseEnter={enter('align')} onMouseLeave={menus.scheduleSubmenuClose} />
            <MenuItem label="Scale" submenu onMouseEnter={enter('scale')} onMouseLeave={menus.scheduleSubmenuClose} />
          </>
        )}
      </div>
      {alignAt && (
        <Submenu at={alignAt} minWidth={120} label="Align" onEnter={menus.cancelSubmenuClose} onLeave={menus.scheduleSubmenuClose}>
          {ALIGNS.map(({ label, value }) => (
            <MenuItem key={value} label={label} checked={menu.align === value} onSelect={() => choose({ align: value })} />
          ))}
        </Submenu>
      )}
      {scaleAt && (
        <Submenu at={scaleAt} minWidth={80} label="Scale" onEnter={menus.cancelSubmenuClose} onLeave={menus.scheduleSubmenuClose}>
          {SCALE_PRESETS.map((value) => (
            <MenuItem key={value} label={`${value}%`} checked={menu.scale === value} onSelect={() => choose({ widthPercent: value })} />
          ))}
        </Submenu>
      )}
    </>,
    document.body,
  );
}
