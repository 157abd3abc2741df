// Which rows of a long list are drawn: those near the visible part of the scroller. The rest
// are spacers of their height, so the list scrolls as if every row were there.
import { firstIndexWhere } from '../firstIndexWhere';

/** Tops of the rows, from the first row's top, and the whole height after them: n + 1 values. */
export function rowOffsets(heights: readonly number[]): number[] {
  const offsets = new Array<number>(heights.length + 1);
  offsets[0] = 0;
  for (let i = 0; i < heights.length; i += 1) offsets[i + 1] = offsets[i] + heights[i];
  return offsets;
}

export interface RowWindow {
  first: number;
  /** One past the last drawn row. */
  end: number;
  /** Spacer heights above and below the drawn rows. */
  above: number;
  below: number;
}

/** The rows that overlap top..bottom (offsets as from `rowOffsets`). */
export function rowWindow(offsets: readonly number[], top: number, bottom: number): RowWindow {
  const count = offsets.length - 1;
  const first = firstIndexWhere(count, (i) => offsets[i + 1] > top);
  const end = Math.max(first, firstIndexWhere(count, (i) => offsets[i] >= bottom));
  return { first, end, above: offsets[first], below: offsets[count] - offsets[end] };
}
