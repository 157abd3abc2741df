// Where a submenu of the image menu goes: beside its entry, flipped or raised to stay 8 px
// inside the window.
import { EDGE_MARGIN, type ItemRect, type Point, type Viewport } from '../menus/placement';

export function placeSubmenu(entry: ItemRect, width: number, height: number, view: Viewport): Point {
  let left = entry.right + 2;
  let top = entry.top;
  if (left + width > view.width - EDGE_MARGIN) left = entry.left - width - 2;
  if (top + height > view.height - EDGE_MARGIN) top = view.height - EDGE_MARGIN - height;
  left = Math.min(Math.max(left, EDGE_MARGIN), view.width - width - EDGE_MARGIN);
  return { left, top: Math.max(top, EDGE_MARGIN) };
}
