// A note's text as lines that keep their own line ends, so that what is written again is
// written byte for byte: CR LF, a lone CR and a last line without a line end included.

export interface Line {
  text: string;
  /** The line's own line end: "\n", "\r\n", "\r", or "" for a last line without one. */
  end: string;
}

/**
 * A line a save writes: one read from the file, its text and line end as read, or one written anew
 * (`fresh`), which gets the markers of the containers it stands in, and the note's line end where
 * it has none of its own.
 */
export interface OutLine extends Readonly<Line> {
  readonly fresh?: true;
  /** A line read from the file with the user's edit made in it (`replaces`), or added beside such lines: its markers as read. */
  readonly edited?: true;
  readonly replaces?: Line;
}

export const freshLine = (text: string, end = ''): OutLine => ({ text, end, fresh: true });

export const editedLine = (text: string, end: string, replaces?: Line): OutLine => ({ text, end, edited: true, ...(replaces && { replaces }) });

export function splitLines(text: string): Line[] {
  const lines: Line[] = [];
  const ends = /\r\n|\r|\n/g;
  let start = 0;
  for (let found = ends.exec(text); found; found = ends.exec(text)) {
    lines.push({ text: text.slice(start, found.index), end: found[0] });
    start = found.index + found[0].length;
  }
  if (start < text.length) lines.push({ text: text.slice(start), end: '' });
  return lines;
}

export function joinLines(lines: readonly Line[]): string {
  let text = '';
  for (const line of lines) text += line.text + line.end;
  return text;
}

/** The line end most of the lines have (the first of those tied), else a line feed. */
export function commonLineEnd(lines: readonly Line[]): string {
  const counts = new Map<string, number>();
  let best = '\n';
  let most = 0;
  for (const { end } of lines) {
    if (end === '') continue;
    const n = (counts.get(end) ?? 0) + 1;
    counts.set(end, n);
    if (n > most) [best, most] = [end, n];
  }
  return best;
}

/** The text the Markdown reader sees: every line end a line feed, one line for each line. */
export function readerText(lines: readonly Line[]): string {
  let text = '';
  for (const line of lines) text += line.end === '' ? line.text : `${line.text}\n`;
  return text;
}

export const isBlankLine = (line: Line): boolean => /^[ \t]*$/.test(line.text);

/** The line after the last of a block's lines [first, end), the blank lines after it left out (its first line always counts). */
export function blockEnd(lines: readonly Line[], first: number, end: number): number {
  let last = end;
  while (last > first + 1 && isBlankLine(lines[last - 1])) last -= 1;
  return last;
}
