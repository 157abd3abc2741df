// Which rows of a long tree are built: those in the scrolled view and a few around it. The rows
// have a fixed height (sidebar.css: 32px plus a 1px margin that collapses between neighbours),
// so a row's place follows from its index alone.

export const ROW_PITCH = 33;
/** Rows built beyond each edge of the view, so that scrolling shows no gap before the next frame. */
export const OVERSCAN_ROWS = 12;
/** Trees up to this many rows are built whole. */
export const WINDOWING_FROM_ROWS = 150;

export interface RowRange {
  start: number;
  end: number;
}

/**
 * The rows to build for a view `height` px high whose top is `offset` px below the first row's
 * top (negative while the view starts above the tree): [start, end).
 */
export function rowWindow(rowCount: number, offset: number, height: number, overscan = OVERSCAN_ROWS): RowRange {
  if (rowCount <= WINDOWING_FROM_ROWS) return { start: 0, end: rowCount };
  const first = Math.floor(Math.max(0, offset) / ROW_PITCH);
  const last = Math.ceil(Math.max(0, offset + height) / ROW_PITCH);
  const start = Math.min(rowCount, Math.max(0, first - overscan));
  const end = Math.min(rowCount, Math.max(start, last + overscan));
  return { start, end };
}

/** The range widened so that it also holds `index` (a row that must stay built). */
export function withRow(range: RowRange, index: number): RowRange {
  if (index < 0) return range;
  return { start: Math.min(range.start, index), end: Math.max(range.end, index + 1) };
}

/**
 * The offset of the view that brings row `index` fully into it with the least movement, or null
 * when it is already there.
 */
export function offsetToShow(index: number, offset: number, height: number): number | null {
  const top = index * ROW_PITCH;
  const bottom = top + ROW_PITCH;
  if (top < offset) return top;
  if (bottom > offset + height) return bottom - height;
  return null;
}
