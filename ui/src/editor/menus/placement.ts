// Where floating menus go so that they stay inside the window.

export const EDGE_MARGIN = 8;

export interface Point {
  left: number;
  top: number;
}

export interface Viewport {
  width: number;
  height: number;
}

export interface ItemRect {
  left: number;
  right: number;
  top: number;
}

function clamp(value: number, low: number, high: number): number {
  // The lower bound wins when the menu is larger than the window.
  return Math.max(low, Math.min(value, high));
}

/**
 * A menu drawn at the pointer (x, y) and measured (w by h): opens upwards or leftwards when it
 * does not fit and there is more room on the other side, then is kept 8 px from the edges.
 */
export function placeContextMenu(x: number, y: number, w: number, h: number, view: Viewport): Point {
  const below = view.height - y - EDGE_MARGIN;
  const above = y - EDGE_MARGIN;
  const right = view.width - x - EDGE_MARGIN;
  const leftRoom = x - EDGE_MARGIN;
  let top = y;
  let left = x;
  if (below < h && above > below) top = y - h;
  if (right < w && leftRoom > right) left = x - w - 4;
  return {
    left: clamp(left, EDGE_MARGIN, view.width - w - EDGE_MARGIN),
    top: clamp(top, EDGE_MARGIN, view.height - h - EDGE_MARGIN),
  };
}

/** Sizes the text menu's submenus are placed by. */
export const TEXT_SUBMENU_SIZE = {
  format: { width: 180, height: 320 },
  paragraph: { width: 160, height: 120 },
} as const;

/** Beside its item; on the other side when it would cross the right edge; raised at the bottom. */
export function placeTextSubmenu(item: ItemRect, size: { width: number; height: number }, view: Viewport): Point {
  let left = item.right + 2;
  let top = item.top;
  if (left + size.width > view.width - EDGE_MARGIN) left = item.left - size.width - 2;
  if (top + size.height > view.height - EDGE_MARGIN) top = view.height - EDGE_MARGIN - size.height;
  return { left, top };
}

export function windowViewport(): Viewport {
  return { width: window.innerWidth, height: window.innerHeight };
}
