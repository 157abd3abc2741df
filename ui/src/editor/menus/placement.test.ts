import { describe, expect, it } from 'vitest';
import { placeContextMenu, placeTextSubmenu, TEXT_SUBMENU_SIZE } from './placement';

const view = { width: 1000, height: 800 };

describe('placeContextMenu', () => {
  it.each<[string, number, number, number, number, { left: number; top: number }]>([
    ['fits at the pointer', 100, 100, 180, 200, { left: 100, top: 100 }],
    ['bottom right corner: up and to the left', 990, 790, 180, 200, { left: 806, top: 590 }],
    ['too low but less room above: stays, clamped', 500, 150, 180, 700, { left: 500, top: 92 }],
    ['too far right but less room left: clamped', 150, 100, 900, 100, { left: 92, top: 100 }],
    ['larger than the window: the 8 px margin wins', 500, 400, 1200, 900, { left: 8, top: 8 }],
    ['keeps 8 px from the top and left', 2, 3, 180, 200, { left: 8, top: 8 }],
  ])('%s', (_name, x, y, w, h, expected) => {
    expect(placeContextMenu(x, y, w, h, view)).toEqual(expected);
  });
});

describe('placeTextSubmenu', () => {
  it.each<[string, 'format' | 'paragraph', { left: number; right: number; top: number }, { left: number; top: number }]>([
    ['beside its item', 'format', { left: 100, right: 280, top: 50 }, { left: 282, top: 50 }],
    ['Format near the right edge opens on the left', 'format', { left: 700, right: 880, top: 50 }, { left: 518, top: 50 }],
    ['Format near the bottom is raised', 'format', { left: 100, right: 280, top: 600 }, { left: 282, top: 472 }],
    ['Paragraph near the right edge opens on the left', 'paragraph', { left: 700, right: 840, top: 50 }, { left: 538, top: 50 }],
    ['Paragraph near the bottom is raised', 'paragraph', { left: 100, right: 280, top: 700 }, { left: 282, top: 672 }],
  ])('%s', (_name, kind, item, expected) => {
    expect(placeTextSubmenu(item, TEXT_SUBMENU_SIZE[kind], view)).toEqual(expected);
  });
});
