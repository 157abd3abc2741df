// Text typed or deleted inside a block of Markdown, made in the block's own text: a reference
// link, an autolink, a bare address, emphasis characters, entities and escapes elsewhere in the
// block stay as the user wrote them, where the converter would write them its own way.
import type { Node as DocNode } from '@tiptap/pm/model';
import type { Token, Tokens } from 'marked';
import { lexWithLinks, type LinkDefinitions } from './lexerAtPosition';
import { markdownParser } from './markdownToHtml';
import { OBJECT, pushShown, pushWithEntities, textChange, type Shown } from './shownText';

/** The text of a block's source as shown, with where its inline tokens start and end. */
interface Reading {
  shown: Shown;
  /** Offsets where a token starts or ends: the places text typed between two shown characters may go. */
  bounds: Set<number>;
  /** Each inline token: its source range and the shown characters it writes. */
  tokens: { start: number; end: number; first: number; last: number }[];
  /** Code blocks: their source range, and the blanks before each of their lines. */
  code: { start: number; end: number; indent: string }[];
}

// Tags that stand for a node of the editor's: a line break, an image.
const NODE_TAG = /^<(?:br\s*\/?>$|img\b)/i;

/** The shown characters of a code span: its text without the backticks, and one blank at each end where both have one. */
function codeSpan(reading: Reading, raw: string, start: number): boolean {
  const ticks = /^`+/.exec(raw)?.[0].length ?? 0;
  if (ticks === 0 || raw.length < 2 * ticks) return false;
  let from = start + ticks;
  let to = start + raw.length - ticks;
  const inner = raw.slice(ticks, raw.length - ticks);
  if (/^[ \n]/.test(inner) && /[ \n]$/.test(inner) && /[^ \n]/.test(inner)) {
    from += 1;
    to -= 1;
  }
  for (let i = from; i < to; i++) pushShown(reading.shown, raw[i - start] === '\n' ? ' ' : raw[i - start], i, i + 1);
  return true;
}

/** Reads inline tokens whose sources follow each other in `source` from `at`; the offset after them, or -1. */
function readInline(reading: Reading, tokens: readonly Token[], source: string, at: number): number {
  for (const token of tokens) {
    if (!source.startsWith(token.raw, at)) return -1;
    const start = at;
    const end = at + token.raw.length;
    const first = reading.shown.text.length;
    reading.bounds.add(start);
    if (!readToken(reading, token, source, start, end)) return -1;
    reading.tokens.push({ start, end, first, last: reading.shown.text.length });
    at = end;
  }
  reading.bounds.add(at);
  return at;
}

function readToken(reading: Reading, token: Token, source: string, start: number, end: number): boolean {
  const { shown } = reading;
  const children = (token as { tokens?: Token[] }).tokens;
  switch (token.type) {
    case 'text':
      if (children?.length) return readChildren(reading, children, source, start, end);
      pushWithEntities(shown, source, start, end);
      return true;
    case 'escape':
      pushShown(shown, token.raw.length === 2 && token.raw[0] === '\\' ? token.raw[1] : token.raw, start, end);
      return true;
    case 'codespan':
      return codeSpan(reading, token.raw, start);
    case 'br':
    case 'image':
      pushShown(shown, OBJECT, start, end);
      return true;
    case 'html':
      // A tag shows nothing, but for a line break or an image.
      if (NODE_TAG.test(token.raw)) pushShown(shown, OBJECT, start, end);
      return true;
    case 'strong':
    case 'em':
    case 'del':
    case 'link':
      return readChildren(reading, children ?? [], source, start, end);
    default:
      return false;
  }
}

/** The tokens inside another, its delimiters before and after them. */
function readChildren(reading: Reading, children: readonly Token[], source: string, start: number, end: number): boolean {
  if (children.length === 0) return true;
  const at = source.indexOf(children[0].raw, start);
  if (at < 0) return false;
  const after = readInline(reading, children, source, at);
  return after >= 0 && after <= end;
}

/** The cells of a table's line, each its source range without the blanks around it. */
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

function readTable(reading: Reading, token: Tokens.Table, source: string, start: number): boolean {
  const rows = [token.header, ...token.rows];
  const lines = token.raw.replace(/\n+$/, '').split('\n');
  if (lines.length !== rows.length + 1) return false;
  let at = start;
  for (const [i, line] of lines.entries()) {
    const row = i === 0 ? rows[0] : i === 1 ? null : rows[i - 1];
    if (row) {
      const ranges = cellRanges(line, at);
      if (ranges.length !== row.length) return false;
      for (const [k, cell] of row.entries()) {
        const [from, to] = ranges[k];
        // An escaped pipe is read as a pipe before the cell's tokens are: they are not its text.
        if (source.slice(from, to) !== cell.text) return false;
        reading.bounds.add(from);
        if (readInline(reading, cell.tokens, source, from) !== to) return false;
      }
    }
    at += line.length + 1;
  }
  return true;
}

const CLOSING_FENCE = /^ {0,3}(`{3,}|~{3,})[ \t]*$/;

/** A code block's lines, each without the blanks the reader takes off it, its text as the editor holds it (no blanks at its end). */
function readCode(reading: Reading, token: Tokens.Code, start: number): boolean {
  const lines = token.raw.replace(/\n$/, '').split('\n');
  let strip: (line: string) => number;
  let indent: string;
  let first = 0;
  let last = lines.length;
  if (token.codeBlockStyle === 'indented') {
    strip = (line) => /^(?: {1,4}| {0,3}\t)/.exec(line)?.[0].length ?? 0;
    indent = '    ';
  } else {
    const fence = /^( *)(`{3,}|~{3,})/.exec(lines[0]);
    if (!fence) return false;
    indent = fence[1];
    strip = (line) => Math.min(indent.length, /^ */.exec(line)![0].length);
    first = 1;
    const close = lines.length > 1 ? CLOSING_FENCE.exec(lines[lines.length - 1]) : null;
    if (close && close[1][0] === fence[2][0] && close[1].length >= fence[2].length) last -= 1;
  }
  const { shown } = reading;
  const begin = shown.text.length;
  let at = start;
  for (const [i, line] of lines.entries()) {
    if (i >= first && i < last) {
      if (i > first) pushShown(shown, '\n', at - 1, at);
      for (let k = strip(line); k < line.length; k++) pushShown(shown, line[k], at + k, at + k + 1);
    }
    at += line.length + 1;
  }
  // The editor holds the code without the blanks at its end.
  let end = shown.text.length;
  while (end > begin && /\s/.test(shown.text[end - 1])) end -= 1;
  shown.text = shown.text.slice(0, end);
  shown.from.length = end;
  shown.to.length = end;
  reading.code.push({ start, end: start + token.raw.length, indent });
  return true;
}

/** The text `source` (a block's text as the reader sees it) shows; null where it holds what this cannot tell. */
function readSource(source: string, links: LinkDefinitions): Reading | null {
  const reading: Reading = { shown: { text: '', from: [], to: [] }, bounds: new Set(), tokens: [], code: [] };
  let at = 0;
  for (const token of lexWithLinks(source, markdownParser.defaults, links)) {
    if (!source.startsWith(token.raw, at)) return null;
    const start = at;
    at += token.raw.length;
    switch (token.type) {
      case 'space':
      case 'def':
        break;
      case 'hr':
        pushShown(reading.shown, OBJECT, start, at);
        break;
      case 'paragraph':
      case 'text':
      case 'heading': {
        const { text, tokens } = token as Tokens.Paragraph;
        const inner = token.raw.indexOf(text);
        if (inner < 0 || (tokens.length > 0 && readInline(reading, tokens, source, start + inner) !== start + inner + text.length)) return null;
        break;
      }
      case 'table':
        if (!readTable(reading, token as Tokens.Table, source, start)) return null;
        break;
      case 'code':
        if (!readCode(reading, token as Tokens.Code, start)) return null;
        break;
      default:
        return null;
    }
  }
  return at === source.length ? reading : null;
}

/** What nodes show, as a source shows it: their text, a node without text as one object character. */
export function shownOfNodes(nodes: readonly DocNode[]): string {
  let text = '';
  const visit = (node: DocNode) => {
    if (node.isText) text += node.text ?? '';
    else if (node.isLeaf) text += OBJECT;
    else node.forEach(visit);
  };
  nodes.forEach(visit);
  return text;
}

// Characters that may start or end syntax where typed: each is tried with a backslash where the
// text as typed reads otherwise.
const MAY_NEED_ESCAPE = /[\\`*_[\]<>#!|~&]/g;

/** Forms of the typed text to try: as typed, then with backslashes before what may be syntax, fewest first. */
function* typedForms(text: string, reads: (inserted: string) => boolean): Generator<string> {
  yield text;
  const places = [...text.matchAll(MAY_NEED_ESCAPE)].map((m) => m.index);
  if (places.length === 0 || places.length > 8) return;
  const keep = new Set(places);
  const written = () => [...text].map((c, i) => (keep.has(i) ? `\\${c}` : c)).join('');
  if (!reads(written())) return;
  // Each backslash that is not needed goes, later ones first: of \<b\> the first stays.
  for (const place of [...places].reverse()) {
    keep.delete(place);
    if (!reads(written())) keep.add(place);
  }
  yield written();
}

const MAX_PLACES = 8;

/** Whether a source shows the text a node shows, a line end of the source shown as a blank or not. */
export const sameShown = (source: string, shown: string): boolean => source.length === shown.length && source.replace(/\n/g, ' ') === shown.replace(/\n/g, ' ');

/**
 * `source` (a block's text, as the reader sees it) with the edit that turned the nodes `before`
 * into `after` made in it, where that edit is text typed, deleted or replaced in one place and
 * `reads` finds that the result opens to `after`; null otherwise. Only the edited characters
 * change, and the backslashes the typed text needs.
 */
export function editMarkdownText(
  source: string,
  links: LinkDefinitions,
  before: readonly DocNode[],
  after: readonly DocNode[],
  reads: (source: string) => boolean,
): string | null {
  const change = textChange(shownOfNodes(before), shownOfNodes(after));
  if (!change || change.inserted.includes(OBJECT) || change.removed.includes(OBJECT)) return null;
  const reading = readSource(source, links);
  // A line end between two inline elements shows as a blank.
  if (!reading || !sameShown(reading.shown.text, shownOfNodes(before))) return null;
  const { shown, bounds, tokens } = reading;
  const { head, removed, inserted } = change;
  const last = head + removed.length - 1;

  // Where the removed characters stand: as one stretch, widened to whole tokens they fill (a word
  // in bold taken out with its stars), or character by character, the markup between them kept.
  const cuts: [number, number][][] = [];
  if (removed.length > 0) {
    let from = shown.from[head];
    let to = shown.to[last];
    for (let grown = true; grown; ) {
      grown = false;
      for (const t of tokens) {
        const inside = t.first >= head && t.last <= last + 1 && t.last > t.first;
        if (inside && t.start <= to && t.end >= from && (t.start < from || t.end > to)) {
          [from, to, grown] = [Math.min(from, t.start), Math.max(to, t.end), true];
        }
      }
    }
    const plain = shown.from[head] === from && shown.to[last] === to;
    const each: [number, number][] = [];
    for (let k = head; k <= last; k++) each.push([shown.from[k], shown.to[k]]);
    cuts.push([[from, to]]);
    if (!plain) cuts.push([[shown.from[head], shown.to[last]]]);
    cuts.push(each);
  } else {
    cuts.push([]);
  }

  // Where typed text may go: right after the character before it, right before the one after
  // it, or at a token's edge between them (after a link's bracket, inside the bold around it).
  const places = (cut: readonly [number, number][]): number[] => {
    if (cut.length > 0) return [cut[0][0]];
    const low = head > 0 ? shown.to[head - 1] : -Infinity;
    const high = head < shown.text.length ? shown.from[head] : Infinity;
    const found = [low, high].filter(Number.isFinite);
    for (const b of [...bounds].sort((x, y) => x - y)) if (b >= low && b <= high && !found.includes(b)) found.push(b);
    return found.slice(0, MAX_PLACES);
  };

  const apply = (cut: readonly [number, number][], place: number, text: string): string => {
    let out = '';
    let at = 0;
    for (const [from, to] of cut) {
      out += source.slice(at, from);
      at = to;
    }
    out += source.slice(at);
    // The place, counted in the text left after the cut.
    let shift = 0;
    for (const [from, to] of cut) if (to <= place) shift += to - from;
    const p = place - shift;
    return out.slice(0, p) + text + out.slice(p);
  };

  // A line typed into code gets the blanks its lines stand behind.
  const inCode = (place: number, text: string) => {
    const code = reading.code.find((c) => place > c.start && place < c.end);
    return code ? text.replace(/\n/g, `\n${code.indent}`) : text;
  };

  for (const cut of cuts) {
    for (const place of places(cut)) {
      if (inserted === '') {
        const result = apply(cut, place, '');
        if (reads(result)) return result;
        continue;
      }
      for (const typed of typedForms(inCode(place, inserted), (text) => reads(apply(cut, place, text)))) {
        const result = apply(cut, place, typed);
        if (reads(result)) return result;
      }
    }
  }
  return null;
}
