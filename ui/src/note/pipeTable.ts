// A pipe table of a note written again after an edit the text of its cells cannot take (rows
// added, taken out or joined into): a row the edit left alone keeps its line, the delimiter row
// stays as read, and a row written anew has each cell's text on its line, a line break in a cell
// as the tag, a pipe escaped, padded to the columns where the table is aligned.
import { Fragment, type Node as DocNode } from '@tiptap/pm/model';
import { matchChildren } from './blockMatch';
import { freshLine, type Line, type OutLine } from './sourceLines';

const DELIMITER_ROW = /^\s*\|?\s*:?-+:?\s*(?:\|\s*:?-+:?\s*)*\|?\s*$/;
const LINE_BREAK = '<br>';

/** The Markdown of one cell's text on one line; null where a cell holds more than a paragraph, or the text will not stay on the line. */
function cellText(cell: DocNode, toMarkdown: (nodes: Fragment) => string): string | null {
  if (cell.childCount > 1 || (cell.firstChild && cell.firstChild.type.name !== 'paragraph')) return null;
  if ((Number(cell.attrs.colspan) || 1) > 1 || (Number(cell.attrs.rowspan) || 1) > 1) return null;
  const paragraph = cell.firstChild;
  if (!paragraph || paragraph.childCount === 0) return '';
  // The text between line breaks, each piece converted alone.
  const pieces: DocNode[][] = [[]];
  paragraph.forEach((node) => {
    if (node.type.name === 'hardBreak') pieces.push([]);
    else pieces[pieces.length - 1].push(node);
  });
  const written = pieces.map((nodes, i) => {
    if (!nodes.length) return '';
    const text = toMarkdown(Fragment.from(paragraph.copy(Fragment.fromArray(nodes))));
    // Blanks beside a break are text the row holds; the converter drops them at a paragraph's edges.
    const [first, last] = [nodes[0], nodes[nodes.length - 1]];
    const lead = i > 0 && first.isText ? /^[ \t]*/.exec(first.text!)![0] : '';
    const trail = i < pieces.length - 1 && last.isText ? /[ \t]*$/.exec(last.text!)![0] : '';
    return lead + text.slice(/^[ \t]*/.exec(text)![0].length).replace(/[ \t]*$/, trail);
  });
  const text = written.join(LINE_BREAK).replace(/(^|[^\\])\|/g, '$1\\|');
  return /[\r\n]/.test(text) ? null : text;
}

const PIPE = /(?<!\\)\|/g;

/**
 * The width of each column's text where the header has a pipe at its start and its end and no
 * line of the table has a pipe where the header has none (an aligned table); null otherwise.
 * A line with more pipes than the header (a pipe in a code span, which the reader splits at as
 * well) does not say how the table is laid out.
 */
function columnWidths(lines: readonly Line[], columns: number): number[] | null {
  const placesOf = (text: string) => [...text.matchAll(PIPE)].map((m) => m.index);
  const first = lines[0].text;
  const pipes = placesOf(first);
  if (pipes.length !== columns + 1 || pipes[0] !== 0 || pipes[columns] !== first.length - 1) return null;
  const header = new Set(pipes);
  const alignedOrSilent = (places: number[]) => places.length > pipes.length || places.every((at) => header.has(at));
  if (!lines.every((line) => alignedOrSilent(placesOf(line.text)))) return null;
  return pipes.slice(1).map((at, i) => at - pipes[i] - 3);
}

/** A row written anew: its cells padded to the columns of an aligned table, where they fit. */
function rowText(cells: readonly string[], widths: readonly number[] | null): string {
  return `| ${cells.map((cell, i) => (widths ? cell.padEnd(widths[i]) : cell)).join(' | ')} |`;
}

/**
 * The lines of the pipe table `lines` (read as the table node `before`) for the table `now`;
 * null where the lines are not one for each row and the delimiter row, or a row cannot be written.
 */
export function pipeTableLines(lines: readonly Line[], before: DocNode, now: DocNode, end: string, toMarkdown: (nodes: Fragment) => string): OutLine[] | null {
  const columns = before.firstChild?.childCount ?? 0;
  if (lines.length !== before.childCount + 1 || !DELIMITER_ROW.test(lines[1].text) || now.childCount === 0) return null;
  // A row may lack pipes (a line right under the table reads as a row of one cell), the header not.
  if (!lines[0].text.includes('|')) return null;
  const match = matchChildren(before, now);
  const widths = columnWidths(lines, columns);
  const out: OutLine[] = [];
  for (let n = 0; n < now.childCount; n++) {
    const row = now.child(n);
    if (row.childCount !== columns) return null;
    const b = match[n];
    if (b >= 0) out.push(lines[b === 0 ? 0 : b + 1]);
    else {
      const cells: string[] = [];
      for (let i = 0; i < row.childCount; i++) {
        const text = cellText(row.child(i), toMarkdown);
        if (text === null) return null;
        cells.push(text);
      }
      out.push(freshLine(rowText(cells, widths), end));
    }
    if (n === 0) out.push(lines[1]);
  }
  return out;
}

const cellsOf = (row: string) => row.trim().replace(/^\|/, '').replace(/(^|[^\\])\|$/, '$1').split(/(?<!\\)\|/).length;

/**
 * Whether no row of a pipe table's text has more cells than its header: the reader drops those,
 * so text put there would stand in the file unseen. True for any other text.
 */
export function rowsFitHeader(text: string): boolean {
  const lines = text.split('\n');
  if (lines.length < 2 || !lines[0].includes('|') || !DELIMITER_ROW.test(lines[1])) return true;
  const columns = cellsOf(lines[0]);
  return lines.slice(2).every((line) => !line.includes('|') || cellsOf(line) <= columns);
}
