export const MENU_WIDTH = 160;
export const MENU_HEIGHT = 120;
export const MENU_MARGIN = 8;

export interface Point {
  x: number;
  y: number;
}

/** Where a context menu opened at the pointer goes so that it stays inside the window. */
export function placeMenu(pointer: Point, viewport: { width: number; height: number }): Point {
  let { x, y } = pointer;
  if (x + MENU_WIDTH + MENU_MARGIN > viewport.width) x = viewport.width - MENU_WIDTH - MENU_MARGIN;
  if (y + MENU_HEIGHT + MENU_MARGIN > viewport.height) y = viewport.height - MENU_HEIGHT - MENU_MARGIN;
  return { x: Math.max(MENU_MARGIN, x), y: Math.max(MENU_MARGIN, y) };
}

/**
 * The menu's real box may be larger than the size assumed above; moves it back inside the
 * window once it has been laid out.
 */
export function keepInside(at: Point, size: { width: number; height: number }, viewport: { width: number; height: number }): Point {
  const x = Math.min(at.x, viewport.width - size.width - MENU_MARGIN);
  const y = Math.min(at.y, viewport.height - size.height - MENU_MARGIN);
  return { x: Math.max(MENU_MARGIN, x), y: Math.max(MENU_MARGIN, y) };
}
