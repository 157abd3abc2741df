// A list item's marker as a note writes it: its indent, its bullet or number and delimiter, the
// blank after it, and a task item's box. Read from the file, and written again for items the
// save writes anew, so that an item keeps the marker its list was written with.

const LIST_MARKER = /^([ ]*)(?:([-*+])|(\d{1,9})([.)]))([ \t]*)(?:\[([ xX])\]([ \t]*))?$/;
const MARKER_ALONE = /^( *(?:[-*+]|\d{1,9}[.)]))([ \t]*)$/;
const BOX = /\[[ xX]\][ \t]*$/;

export interface ListMarker {
  lead: string;
  bullet?: string;
  number?: number;
  delimiter: string;
  space: string;
  /** A task item's box: ticked or not. */
  box?: boolean;
  boxSpace: string;
}

export function parseMarker(marker: string): ListMarker | null {
  const m = LIST_MARKER.exec(marker);
  if (!m) return null;
  // A tab after a marker counts to the next tab stop: one blank says the same plainly.
  const blank = (space: string | undefined) => (!space || space.includes('\t') ? ' ' : space);
  return {
    lead: m[1],
    bullet: m[2],
    number: m[3] === undefined ? undefined : Number(m[3]),
    delimiter: m[4] ?? '',
    space: blank(m[5]),
    box: m[6] === undefined ? undefined : m[6] !== ' ',
    boxSpace: blank(m[7]),
  };
}

/** The marker with `number` for an ordered list's item, and a box ticked or not for a task item. */
export function markerText(marker: ListMarker, number: number | undefined, checked: boolean | undefined): string {
  const head = marker.bullet ?? `${number ?? marker.number ?? 1}${marker.delimiter}`;
  const box = checked === undefined ? '' : `${checked ? '[x]' : '[ ]'}${marker.boxSpace}`;
  return `${marker.lead}${head}${marker.space}${box}`;
}

/** The indent of an item's further lines written anew: the width of its marker without the box. */
export const continuationIndent = (marker: ListMarker): string => ' '.repeat(markerText(marker, undefined, undefined).length);

/**
 * The blanks before the further lines of an item whose marker was read as `marker` (the box
 * included); null for tabs that cannot be told.
 */
export function contentIndentOf(marker: string): string | null {
  const bullet = marker.replace(BOX, '');
  if (!bullet.includes('\t')) return ' '.repeat(bullet.length);
  // One tab right after the marker, as some editors write it: the reader counts it as three blanks.
  const alone = MARKER_ALONE.exec(bullet);
  return alone && alone[2] === '\t' ? ' '.repeat(alone[1].length + 3) : null;
}
