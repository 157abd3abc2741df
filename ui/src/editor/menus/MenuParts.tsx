import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { placeContextMenu, windowViewport, type Point } from './placement';
import { POPUP_ATTRIBUTE } from './useMenuState';

const popup = { [POPUP_ATTRIBUTE]: '' };

/** A context menu drawn at the pointer, then moved once, after measuring, to stay in the window. */
export function ContextMenuFrame({
  at,
  className,
  minWidth,
  label,
  children,
}: {
  at: Point;
  className: string;
  minWidth: number;
  label: string;
  children: ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState<Point>(at);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const { width, height } = element.getBoundingClientRect();
    setPosition(placeContextMenu(at.left, at.top, width, height, windowViewport()));
  }, [at]);
  return createPortal(
    <div
      ref={ref}
      {...popup}
      role="menu"
      aria-label={label}
      className={className}
      style={{ position: 'fixed', left: position.left, top: position.top, minWidth, zIndex: 9999 }}
      onContextMenu={(event) => event.preventDefault()}
    >
      {children}
    </div>,
    document.body,
  );
}

export function Submenu({
  at,
  minWidth,
  label,
  onEnter,
  onLeave,
  children,
}: {
  at: Point;
  minWidth: number;
  label: string;
  onEnter(): void;
  onLeave(): void;
  children: ReactNode;
}) {
  return createPortal(
    <div
      {...popup}
      role="menu"
      aria-label={label}
      className="context-menu context-submenu"
      style={{ position: 'fixed', left: at.left, top: at.top, minWidth, zIndex: 10001 }}
      onMouseEnter={onEnter}
      onMouseLeave={onLeave}
    >
      {children}
    </div>,
    document.body,
  );
}

export function MenuItem({
  label,
  hint,
  checked,
  submenu,
  onSelect,
  onMouseEnter,
  onMouseLeave,
}: {
  label: string;
  hint?: string;
  checked?: boolean;
  submenu?: boolean;
  onSelect?(): void;
  onMouseEnter?(event: React.MouseEvent<HTMLDivElement>): void;
  onMouseLeave?(): void;
}) {
  const classes = ['context-menu-item'];
  if (submenu) classes.push('has-submenu');
  if (checked) classes.push('selected');
  return (
    <div
      role={checked === undefined ? 'menuitem' : 'menuitemcheckbox'}
      aria-haspopup={submenu || undefined}
      aria-checked={checked}
      className={classes.join(' ')}
      // Keep the editor's focus and selection while the menu is used.
      onMouseDown={(event) => event.preventDefault()}
      onClick={onSelect}
      onMouseEnter={onMouseEnter}
      onMouseLeave={onMouseLeave}
    >
      <span>{label}</span>
      {hint && <span className="shortcut">{hint}</span>}
      {checked && <span className="check">✓</span>}
      {submenu && <span className="submenu-arrow">▶</span>}
    </div>
  );
}

export function MenuDivider() {
  return <div className="context-menu-divider" role="separator" />;
}
