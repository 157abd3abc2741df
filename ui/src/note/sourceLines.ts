// A note's text as lines that keep their own line ends, so that what is written again is
// written byte for byte: CR LF, a lone CR and a last line without a line end included.

export interface Line {
  text: string;
  /** The line's own line end: "\n", "\r\n", "\r", or "" for a last line without one. */
  end: string;
}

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

/** The line end that lines written anew get: the file's first one, else a line feed. */
export function lineEndOf(lines: readonly Line[]): string {
  return lines.find((line) => line.end !== '')?.end ?? '\n';
}

/** The text the Markdown reader sees: every line end a line feed, one line for each line. */
export function readerText(lines: readonly Line[]): string {
  let text = '';
  for (const line of lines) text += line.end === '' ? line.text : `${line.text}\n`;
  return text;
}

export const isBlankLine = (line: Line): boolean => /^[ \t]*$/.test(line.text);
