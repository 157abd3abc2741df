// The text a block of Markdown shows, character by character with where each stands in the
// block's source: inside list items, quotes and table cells too, whose text the reader takes off
// their markers first.
import type { Token, Tokens } from 'marked';
import { lexWithLinks, type LinkDefinitions } from './lexerAtPosition';
import { markdownParser } from './markdownToHtml';
import { OBJECT, pushShown, pushWithEntities, type Shown } from './shownText';

/** The text of a block's source as shown, with where its inline tokens start and end. */
export interface Reading {
  shown: Shown;
  /** Offsets where a token starts or ends: the places text typed between two shown characters may go. */
  bounds: Set<number>;
  /** Each inline token: its source range and the shown characters it writes. */
  tokens: { start: number; end: number; first: number; last: number }[];
  /** Where the text of each line of code starts, and the code's range: a line typed into code stands behind the same blanks. */
  code: { start: number; end: number; lines: number[] }[];
}

/**
 * A text the reader made of part of a block's source (an item's text without its marker and
 * indents), with where each of its characters stands in the block's source.
 */
interface Frame {
  text: string;
  /** Where the character at `i` stands. */
  at(i: number): number;
}

/** Where the characters of `frame` from `start` to `end` stand, as one range. */
const rangeOf = (frame: Frame, start: number, end: number): [number, number] =>
  end > start ? [frame.at(start), frame.at(end - 1) + 1] : [frame.at(start), frame.at(start)];

/**
 * The frame of `text`, which the reader made of `raw` (standing at `start` in `outer`) by taking
 * what stands before each line's text off it; null where a line's text is not the end of its line.
 */
function linesFrame(text: string, raw: string, start: number, outer: Frame): Frame | null {
  const textLines = text.split('\n');
  const rawLines = raw.split('\n');
  if (textLines.length > rawLines.length) return null;
  const map = new Int32Array(text.length + 1);
  let t = 0;
  let r = 0;
  for (const [k, line] of textLines.entries()) {
    const rawLine = rawLines[k];
    // Where the reader counted a tab as blanks, the line ends with the text after them.
    const rest = rawLine.endsWith(line) ? line : line.trimStart();
    if (!rawLine.endsWith(rest)) return null;
    const lead = line.length - rest.length;
    const from = r + rawLine.length - rest.length;
    for (let i = 0; i < line.length; i++) map[t + i] = i < lead ? from : from + i - lead;
    map[t + line.length] = r + rawLine.length;
    t += line.length + 1;
    r += rawLine.length + 1;
  }
  return { text, at: (i) => outer.at(start + map[i]) };
}

/** A table cell's text, in which the reader took the backslash off each escaped pipe, over its source at `start`. */
function cellFrame(text: string, source: string, start: number, outer: Frame): Frame | null {
  const map: number[] = [];
  let k = 0;
  for (let i = 0; i < text.length; i++, k++) {
    if (text[i] === '|' && source[k] === '\\' && source[k + 1] === '|') k += 1;
    if (source[k] !== text[i]) return null;
    map.push(k);
  }
  if (k !== source.length) return null;
  map.push(k);
  return { text, at: (i) => outer.at(start + map[i]) };
}

function push(reading: Reading, text: string, frame: Frame, start: number, end: number): void {
  const [from, to] = rangeOf(frame, start, end);
  pushShown(reading.shown, text, from, to);
}

// Tags that stand for a node of the editor's: a line break, an image.
const NODE_TAG = /^<(?:br\s*\/?>$|img\b)/i;

/** The shown characters of a code span: its text without the backticks, and one blank at each end where both have one. */
function codeSpan(reading: Reading, raw: string, frame: Frame, start: number): boolean {
  const ticks = /^`+/.exec(raw)?.[0].length ?? 0;
  if (ticks === 0 || raw.length < 2 * ticks) return false;
  let from = ticks;
  let to = raw.length - ticks;
  const inner = raw.slice(from, to);
  if (/^[ \n]/.test(inner) && /[ \n]$/.test(inner) && /[^ \n]/.test(inner)) {
    from += 1;
    to -= 1;
  }
  for (let i = from; i < to; i++) push(reading, raw[i] === '\n' ? ' ' : raw[i], frame, start + i, start + i + 1);
  return true;
}

/** Reads inline tokens whose sources follow each other in the frame from `at`; the offset after them, or -1. */
function readInline(reading: Reading, tokens: readonly Token[], frame: Frame, at: number): number {
  for (const token of tokens) {
    if (!frame.text.startsWith(token.raw, at)) return -1;
    const start = at;
    const end = at + token.raw.length;
    const first = reading.shown.text.length;
    const [from, to] = rangeOf(frame, start, end);
    reading.bounds.add(from);
    if (!readToken(reading, token, frame, start, end)) return -1;
    reading.tokens.push({ start: from, end: to, first, last: reading.shown.text.length });
    reading.bounds.add(to);
    at = end;
  }
  return at;
}

function readToken(reading: Reading, token: Token, frame: Frame, start: number, end: number): boolean {
  const children = (token as { tokens?: Token[] }).tokens;
  switch (token.type) {
    case 'text':
      if (children?.length) return readChildren(reading, children, frame, start, end);
      pushWithEntities(reading.shown, frame.text, start, end, frame.at);
      return true;
    case 'escape':
      push(reading, token.raw.length === 2 && token.raw[0] === '\\' ? token.raw[1] : token.raw, frame, start, end);
      return true;
    case 'codespan':
      return codeSpan(reading, token.raw, frame, start);
    case 'checkbox':
      return true;
    case 'br':
    case 'image':
      push(reading, OBJECT, frame, start, end);
      return true;
    case 'html':
      // A tag shows nothing, but for a line break or an image.
      if (NODE_TAG.test(token.raw)) push(reading, OBJECT, frame, start, end);
      return true;
    case 'strong':
    case 'em':
    case 'del':
    case 'link':
      return readChildren(reading, children ?? [], frame, start, end);
    default:
      return false;
  }
}

/** The tokens inside another, its delimiters before and after them. */
function readChildren(reading: Reading, children: readonly Token[], frame: Frame, start: number, end: number): boolean {
  if (children.length === 0) return true;
  const at = frame.text.indexOf(children[0].raw, start);
  if (at < 0) return false;
  const after = readInline(reading, children, frame, at);
  return after >= 0 && after <= end;
}

/** The cells of a table's line, each its range without the blanks around it. */
function cellRanges(line: string, at: number): [number, number][] {
  const ranges: [number, number][] = [];
  let start = 0;
  for (let i = 0; i <= line.length; i++) {
    if (i < line.length && (line[i] !== '|' || line[i - 1] === '\\')) continue;
    ranges.push([start, i]);
    start = i + 1;
  }
  if (ranges.length > 1 && line.slice(...ranges[0]).trim() === '') ranges.shift();
  if (ranges.length > 1 && line.slice(...ranges[ranges.length - 1]).trim() === '') ranges.pop();
  return ranges.map(([from, to]) => {
    while (from < to && /\s/.test(line[from])) from += 1;
    while (to > from && /\s/.test(line[to - 1])) to -= 1;
    return [at + from, at + to];
  });
}

function readTable(reading: Reading, token: Tokens.Table, frame: Frame, start: number): boolean {
  const rows = [token.header, ...token.rows];
  const lines = token.raw.replace(/\n+$/, '').split('\n');
  if (lines.length !== rows.length + 1) return false;
  let at = start;
  for (const [i, line] of lines.entries()) {
    const row = i === 0 ? rows[0] : i === 1 ? null : rows[i - 1];
    if (row) {
      // A short row shows empty cells after its own; the cells past the header's count show nothing.
      const ranges = cellRanges(line, at);
      for (const [k, cell] of row.entries()) {
        const [from, to] = ranges[k] ?? [at + line.length, at + line.length];
        const cellText = cellFrame(cell.text, frame.text.slice(from, to), from, frame);
        if (!cellText) return false;
        reading.bounds.add(frame.at(from));
        if (readInline(reading, cell.tokens, cellText, 0) !== cell.text.length) return false;
      }
    }
    at += line.length + 1;
  }
  return true;
}

const CLOSING_FENCE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;
const BOX = /^\[[ xX]\][ \t]*/;

/** A code block's lines, each without the blanks the reader takes off it, its text as the editor holds it (no blanks at its end). */
function readCode(reading: Reading, token: Tokens.Code, frame: Frame, start: number): boolean {
  const lines = token.raw.replace(/\n$/, '').split('\n');
  let strip: (line: string) => number;
  let first = 0;
  let last = lines.length;
  if (token.codeBlockStyle === 'indented') {
    strip = (line) => /^(?: {1,4}| {0,3}\t)/.exec(line)?.[0].length ?? 0;
  } else {
    const fence = /^( *)(`{3,}|~{3,})/.exec(lines[0]);
    if (!fence) return false;
    const indent = fence[1].length;
    strip = (line) => Math.min(indent, /^ */.exec(line)![0].length);
    first = 1;
    const close = lines.length > 1 ? CLOSING_FENCE.exec(lines[lines.length - 1]) : null;
    if (close && close[1][0] === fence[2][0] && close[1].length >= fence[2].length) last -= 1;
  }
  const { shown } = reading;
  const begin = shown.text.length;
  const starts: number[] = [];
  let at = start;
  for (const [i, line] of lines.entries()) {
    if (i >= first && i < last) {
      if (i > first) push(reading, '\n', frame, at - 1, at);
      const from = strip(line);
      starts.push(frame.at(at + from));
      for (let k = from; k < line.length; k++) push(reading, line[k], frame, at + k, at + k + 1);
    }
    at += line.length + 1;
  }
  // The editor holds the code without the blanks at its end.
  let end = shown.text.length;
  while (end > begin && /\s/.test(shown.text[end - 1])) end -= 1;
  shown.text = shown.text.slice(0, end);
  shown.from.length = end;
  shown.to.length = end;
  const [from, to] = rangeOf(frame, start, start + token.raw.length);
  reading.code.push({ start: from, end: to, lines: starts });
  return true;
}

/** Reads block tokens whose sources follow each other in the frame from its start; false where one holds what this cannot tell. */
function readBlocks(reading: Reading, tokens: readonly Token[], frame: Frame): boolean {
  let at = 0;
  for (const token of tokens) {
    if (!frame.text.startsWith(token.raw, at)) return false;
    const start = at;
    at += token.raw.length;
    switch (token.type) {
      case 'space':
      case 'def':
      case 'checkbox':
        break;
      case 'hr':
        push(reading, OBJECT, frame, start, at);
        break;
      case 'paragraph':
      case 'text':
      case 'heading': {
        const { text, tokens: inline } = token as Tokens.Paragraph;
        const inner = token.raw.indexOf(text);
        if (inner < 0 || (inline?.length && readInline(reading, inline, frame, start + inner) !== start + inner + text.length)) return false;
        break;
      }
      case 'table':
        if (!readTable(reading, token as Tokens.Table, frame, start)) return false;
        break;
      case 'code':
        if (!readCode(reading, token as Tokens.Code, frame, start)) return false;
        break;
      case 'list': {
        let item = start;
        for (const it of (token as Tokens.List).items) {
          if (!frame.text.startsWith(it.raw, item)) return false;
          // A task item's tokens are read from its text with the box, which its text leaves out.
          const box = it.task ? BOX.exec(it.tokens[0]?.raw ?? '')?.[0] ?? '' : '';
          const inner = linesFrame(box + it.text, it.raw, item, frame);
          if (!inner || !readBlocks(reading, it.tokens, inner)) return false;
          item += it.raw.length;
        }
        break;
      }
      case 'blockquote': {
        const quote = token as Tokens.Blockquote;
        const inner = linesFrame(quote.text, quote.raw, start, frame);
        if (!inner || !readBlocks(reading, quote.tokens, inner)) return false;
        break;
      }
      default:
        return false;
    }
  }
  return at === frame.text.length;
}

/** The text `source` (a block's text as the reader sees it) shows; null where it holds what this cannot tell. */
export function readSource(source: string, links: LinkDefinitions): Reading | null {
  const reading: Reading = { shown: { text: '', from: [], to: [] }, bounds: new Set(), tokens: [], code: [] };
  const whole: Frame = { text: source, at: (i) => i };
  return readBlocks(reading, lexWithLinks(source, markdownParser.defaults, links), whole) ? reading : null;
}
