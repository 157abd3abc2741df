import { FilePlus, Folder, FolderSearch, Pencil, Trash2 } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useLanguage } from '../i18n/useLanguage';
import { keepInside, type Point } from './tree/menuPlacement';

export interface TreeMenuActions {
  onOpen(): void;
  onCreateNote(): void;
  onReveal(): void;
  onMove(): void;
  onRename(): void;
  onDelete(): void;
}

interface Props extends TreeMenuActions {
  isDir: boolean;
  position: Point;
  onClose(): void;
}

const icon = { size: 14, strokeWidth: 2, 'aria-hidden': true } as const;

/** The menu of one tree row, over everything; it closes on a press outside it and on Escape. */
export function TreeContextMenu({ isDir, position, onClose, ...actions }: Props) {
  const { t } = useLanguage();
  const menu = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState(position);

  useLayoutEffect(() => {
    const box = menu.current?.getBoundingClientRect();
    if (!box || box.width === 0) {
      setAt(position);
      return;
    }
    setAt(keepInside(position, box, { width: window.innerWidth, height: window.innerHeight }));
  }, [position]);

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (!menu.current?.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    // Capture phase: the menu hears the press before any other handler does.
    document.addEventListener('mousedown', onPress, true);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      document.removeEventListener('keydown', onKey, true);
    };
  }, [onClose]);

  const item = (label: string, run: () => void, glyph: ReactNode, danger = false) => (
    <div
      role="menuitem"
      tabIndex={-1}
      className={danger ? 'context-menu-item danger' : 'context-menu-item'}
      onClick={() => {
        onClose();
        run();
      }}
    >
      {glyph}
      <span>{label}</span>
    </div>
  );

  return createPortal(
    <div
      ref={menu}
      role="menu"
      className="context-menu"
      style={{ position: 'fixed', left: at.x, top: at.y }}
      onClick={(event) => event.stopPropagation()}
      onMouseDown={(event) => event.stopPropagation()}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
      }}
    >
      {isDir ? (
        <>
          {item(t('newNoteInFolder'), actions.onCreateNote, <FilePlus {...icon} />)}
          {item(t('openInFolder'), actions.onReveal, <FolderSearch {...icon} />)}
          {item(t('renameFolder'), actions.onRename, <Pencil {...icon} />)}
          <div className="context-menu-divider" />
          {item(t('deleteFolder'), actions.onDelete, <Trash2 {...icon} />, true)}
        </>
      ) : (
        <>
          {item(t('open'), actions.onOpen, null)}
          {item(t('openInFolder'), actions.onReveal, <FolderSearch {...icon} />)}
          {item(t('moveTo'), actions.onMove, <Folder {...icon} />)}
          {item(t('rename'), actions.onRename, <Pencil {...icon} />)}
          <div className="context-menu-divider" />
          {item(t('delete'), actions.onDelete, <Trash2 {...icon} />, true)}
        </>
      )}
    </div>,
    document.body,
  );
}
