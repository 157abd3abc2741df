// Which lines of a note's body each block of the editor's document came from. The body is read
// once into its top-level blocks (the reader's tokens, with the lines each stands on); the editor
// parses their HTML group by group and says how many nodes each group became; lists, list items
// and quotes whose inside maps one token to one node are then split further, so that an edit in
// one item or one quoted paragraph touches only its own lines.
import { Parser, type Token, type Tokens, type TokensList } from 'marked';
import { Fragment, type Node as DocNode } from '@tiptap/pm/model';
import { lexBlockTokens, lexWithLinks, type LinkDefinitions } from './lexerAtPosition';
import { contentIndentOf } from './listMarkers';
import { EMPTY_PARAGRAPH, finishEditorHtml, lexNote, markdownParser, withEmptyParagraphs } from './markdownToHtml';
import { readsTheSame } from './sameReading';
import { blockEnd, readerText, splitLines, type Line } from './sourceLines';
import { newUuid } from './time';

export type ContainerKind = 'doc' | 'quote' | 'list' | 'item';

export interface Container {
  kind: ContainerKind;
  /** Lines before its first block. */
  lead: Line[];
  blocks: SourceBlock[];
  /** Before the first line of a quote ("> ") or an item ("* ", "1. ", "- [ ] "). */
  marker: string;
  /** Before each further line written anew: a quote's marker, an item's content indent. */
  indent: string;
  /** An item's first line after its marker. */
  firstText?: string;
  /** A task item's box as read. */
  checked?: boolean;
  /** A list: blank lines between its items. */
  loose?: boolean;
}

export interface SourceBlock {
  lines: Line[];
  /** The lines after it up to the next block: blank lines. */
  sep: Line[];
  /** How many of its container's nodes it became: 0 for what shows nothing (a definition, a comment). */
  nodes: number;
  inner?: Container;
  /** The link definitions inside it, kept when the block is written anew. */
  defs?: string[];
  /** A node the editor adds on loading (the paragraph a note ends with), with no lines of its own. */
  synthetic?: boolean;
  /** A list item: its marker ("* ", "1. ", "- [ ] ") and its first line after it. */
  item?: ItemMarker;
  /** A block of raw HTML, which shows its text as the HTML says. */
  html?: boolean;
  /** Inside a list item or quote: its lines as the reader sees them, without their container's markers. */
  reader?: string[];
  /** Blocks the editor read with those around them (raw HTML that nests across them): what they show alone is not what they stand for. */
  readWhole?: boolean;
}

export interface ItemMarker {
  marker: string;
  firstText: string;
}

interface TokenSpan {
  token: Token;
  /** Lines in the text the token was read from. */
  first: number;
  end: number;
}

export interface BodyReading {
  lines: Line[];
  /** The name of the comments between top-level blocks in `editorHtml`: new for each reading, so no note can forge one. */
  boundary: string;
  /** The editor HTML of the body, as `markdownToEditorHtml` gives it. */
  html: string;
  /** The same HTML with a boundary comment between top-level blocks. */
  editorHtml: string;
  /** How many boundaries `editorHtml` holds. */
  boundaries: number;
  links: LinkDefinitions;
  spans: TokenSpan[];
}

/** The start offset of each line of a text whose line ends are line feeds. */
function lineStarts(text: string): number[] {
  const starts = [0];
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) starts.push(at + 1);
  return starts;
}

/** The blocks of tokens read from `text`, with their lines; null when the tokens do not cover the text. */
function tokenSpans(tokens: readonly Token[], text: string): TokenSpan[] | null {
  const starts = lineStarts(text);
  const spans: TokenSpan[] = [];
  let line = 0;
  const lineAt = (offset: number) => {
    while (line + 1 < starts.length && starts[line + 1] <= offset) line += 1;
    return line;
  };
  let at = 0;
  for (const token of tokens) {
    if (!text.startsWith(token.raw, at)) return null;
    const start = at;
    at += token.raw.length;
    if (token.type === 'space') continue;
    let end = at;
    while (end > start && text[end - 1] === '\n') end -= 1;
    if (end === start) continue;
    const first = lineAt(start);
    spans.push({ token, first, end: lineAt(end - 1) + 1 });
  }
  return at === text.length ? spans : null;
}

/** The text the reader sees of a body, one line for each of its lines: without a carriage return, the body itself. */
const readerView = (body: string) => withEmptyParagraphs(body.includes('\r') ? readerText(splitLines(body)) : body);

function lexBody(body: string, links?: LinkDefinitions): { tokens: TokensList; spans: TokenSpan[] | null } {
  const text = readerView(body);
  const tokens = links ? lexWithLinks(text, markdownParser.defaults, links) : lexNote(text);
  return { tokens, spans: tokenSpans(tokens, text) };
}

/** The lines where the items of `list`, whose first line is `first`, start. */
function itemStarts(list: Tokens.List, first: number): number[] {
  const starts: number[] = [];
  let line = first;
  for (const item of list.items) {
    starts.push(line);
    line += item.raw.split('\n').length - 1;
  }
  return starts;
}

/**
 * The lines where a body's top-level blocks and the items of its top-level lists start, as the
 * save's reading cuts it (block tokens only: their lines are those of the full reading); null
 * when its blocks cannot be told apart. The units a join of two versions compares.
 */
export function blockStarts(body: string): number[] | null {
  const text = readerView(body);
  const spans = tokenSpans(lexBlockTokens(text, markdownParser.defaults), text);
  if (!spans) return null;
  const starts: number[] = [];
  for (const span of spans) {
    if (span.token.type === 'list') starts.push(span.first, ...itemStarts(span.token as Tokens.List, span.first).filter((line) => line > span.first));
    else starts.push(span.first);
  }
  return starts;
}

/** A reading whose lines are split when first asked for: opening a long note needs none of them. */
function reading(body: string, fields: Omit<BodyReading, 'lines'>): BodyReading {
  let lines: Line[] | null = null;
  return {
    ...fields,
    get lines() {
      return (lines ??= splitLines(body));
    },
  };
}

/**
 * Reads a body, or a piece of one whose other blocks define `links`; null when its blocks cannot
 * be told apart (it is then one block).
 */
export function readBody(body: string, links?: LinkDefinitions): BodyReading | null {
  const { tokens, spans } = lexBody(body, links);
  if (!spans) return null;
  const parser = new Parser(markdownParser.defaults);
  const parts = spans.map((span) => parser.parse([span.token]));
  const boundary = `vardik-block-${newUuid()}`;
  if (parts.length < 2) {
    const html = finishEditorHtml(parts.join(''));
    return reading(body, { boundary, html, editorHtml: html, boundaries: 0, links: { ...tokens.links }, spans });
  }
  let annotated = parts[0];
  for (let i = 1; i < parts.length; i++) annotated += `<!--${boundary} ${i - 1}-->${parts[i]}`;
  const editorHtml = finishEditorHtml(annotated);
  // The boundaries stand between blocks, where finishing the HTML touches nothing: taken out
  // again, they leave the HTML finished from the blocks alone, without a second pass.
  const html = editorHtml.replace(new RegExp(`<!--${boundary} \\d+-->`, 'g'), '');
  return reading(body, { boundary, html, editorHtml, boundaries: parts.length - 1, links: { ...tokens.links }, spans });
}

// --- the outline, once the editor has parsed the groups -------------------------------------

/** The editor's list nodes, and their items. */
export const LIST_TYPES: ReadonlySet<string> = new Set(['bulletList', 'orderedList', 'taskList']);
export const ITEM_TYPES: ReadonlySet<string> = new Set(['listItem', 'taskItem']);
const BLOCK_TAG = /^<\/?(?:img|address|article|aside|blockquote|details|dialog|dd|div|dl|dt|fieldset|figcaption|figure|footer|form|h[1-6]|header|hgroup|hr|li|main|nav|ol|p|pre|section|table|ul)\b/i;
const COMMENT_ONLY = /^\s*<!--[\s\S]*?-->\s*$/;

function definitions(tokens: readonly Token[] | undefined, found: string[] = []): string[] {
  for (const token of tokens ?? []) {
    if (token.type === 'def') found.push(token.raw.replace(/\n+$/, ''));
    const nested = token as { tokens?: Token[]; items?: Token[] };
    definitions(nested.items, found);
    if (token.type !== 'paragraph' && token.type !== 'text' && token.type !== 'heading') definitions(nested.tokens, found);
  }
  return found;
}

/** Inline content the editor keeps inline: no image and no block-level tag, which it would lift out. */
function staysInline(tokens: readonly Token[] | undefined): boolean {
  for (const token of tokens ?? []) {
    if (token.type === 'image') return false;
    if (token.type === 'html' && BLOCK_TAG.test(token.raw)) return false;
    if (!staysInline((token as { tokens?: Token[] }).tokens)) return false;
  }
  return true;
}

/** How many nodes a token inside a list item or quote becomes, when that is sure: 0, 1, or null. */
function nodesOf(token: Token, node: DocNode | undefined): 0 | 1 | null {
  switch (token.type) {
    case 'def':
      return 0;
    case 'html':
      if (COMMENT_ONLY.test(token.raw)) return 0;
      return /^\s*<p>&nbsp;<\/p>\s*$/.test(token.raw) && node?.type.name === 'paragraph' ? 1 : null;
    case 'paragraph':
    case 'text':
      return node?.type.name === 'paragraph' && staysInline((token as Tokens.Paragraph).tokens) ? 1 : null;
    case 'heading':
      return (node?.type.name === 'heading' || node?.type.name === 'paragraph') && staysInline((token as Tokens.Heading).tokens) ? 1 : null;
    case 'code':
      return node?.type.name === 'codeBlock' ? 1 : null;
    case 'hr':
      return node?.type.name === 'horizontalRule' ? 1 : null;
    case 'list':
      return node && LIST_TYPES.has(node.type.name) ? 1 : null;
    case 'blockquote':
      return node?.type.name === 'blockquote' ? 1 : null;
    case 'table':
      return node?.type.name === 'table' ? 1 : null;
    default:
      return null;
  }
}

/** Whether `node` (a list item) starts with an empty paragraph the editor put before the block `token` became. */
function startsWithAddedParagraph(token: Token, node: DocNode): boolean {
  if (token.type === 'paragraph' || token.type === 'text' || !ITEM_TYPES.has(node.type.name) || node.childCount < 2) return false;
  const first = node.child(0);
  return first.type.name === 'paragraph' && first.childCount === 0 && nodesOf(token, node.child(1)) === 1;
}

/** A block of raw HTML, not the empty-line marker (which the reader sees as an empty paragraph's HTML): the program's own form of an empty paragraph. */
const isRawHtml = (token: Token) => token.type === 'html' && token.raw.trim() !== EMPTY_PARAGRAPH;

/** How many of `node`'s children from `child` on the token opens to alone, where those are the very nodes there; else null. */
function nodesAlone(token: Token, node: DocNode, child: number, alone: ReadAlone): number | null {
  if (token.type === 'space') return null;
  const read = alone(token.raw.replace(/\n+$/, ''));
  return read.childCount > 0 && standsAt(read, node, child, node.childCount) ? read.childCount : null;
}

/** The lines of a block and the blank lines after it, up to the next block or `end`. */
function splitBlock(lines: readonly Line[], first: number, end: number, next: number): { lines: Line[]; sep: Line[] } {
  const last = blockEnd(lines, first, end);
  return { lines: lines.slice(first, last), sep: lines.slice(last, next) };
}

/**
 * The container with the blank lines after its last block cut where its `count` lines end: the
 * blank lines after a list item are its list's, written once between two items.
 */
function endingAt(c: Container, count: number): Container {
  const last = c.blocks[c.blocks.length - 1];
  if (!last) return c;
  let used = c.lead.length;
  for (const block of c.blocks) used += block.lines.length + (block === last ? 0 : block.sep.length);
  last.sep = last.sep.slice(0, Math.max(0, count - used));
  return c;
}

/** A list's items, each its own block. */
function listContainer(token: Tokens.List, node: DocNode, lines: readonly Line[], first: number, alone: ReadAlone): Container | undefined {
  if (node.childCount !== token.items.length) return undefined;
  const starts = itemStarts(token, first);
  const end = first + token.raw.replace(/\n+$/, '').split('\n').length;
  const blocks = token.items.map((item, i) => {
    const itemEnd = i + 1 < starts.length ? starts[i + 1] : end;
    const block: SourceBlock = { ...splitBlock(lines, starts[i], itemEnd, itemEnd), nodes: 1 };
    const firstText = item.text.split('\n')[0];
    const marker = markerBefore(item.raw.split('\n')[0], firstText);
    if (marker !== undefined) block.item = { marker, firstText };
    const defs = definitions(item.tokens);
    if (defs.length) block.defs = defs;
    if (!ITEM_TYPES.has(node.child(i).type.name)) return block;
    const inner = itemContainer(item, node.child(i), lines, starts[i], alone);
    if (inner) block.inner = endingAt(inner, block.lines.length);
    return block;
  });
  // The blank lines after the last item belong to the list's own block.
  const last = blocks[blocks.length - 1];
  if (last) last.sep = [];
  return { kind: 'list', lead: [], blocks, marker: '', indent: '', loose: token.loose };
}

/** The blocks inside a list item or quote whose text the reader took without its markers. */
function innerBlocks(
  tokens: readonly Token[],
  text: string,
  node: DocNode,
  lines: readonly Line[],
  first: number,
  alone: ReadAlone,
): { lead: Line[]; blocks: SourceBlock[] } | undefined {
  const spans = tokenSpans(tokens, text);
  const textLines = text.split('\n');
  const lineCount = textLines.length;
  if (!spans || first + lineCount > lines.length) return undefined;
  const blocks: SourceBlock[] = [];
  let child = 0;
  for (const [i, span] of spans.entries()) {
    // An item that starts with another block than a paragraph holds the empty paragraph the
    // editor put first: that block stands for both nodes.
    const opened = child === 0 && startsWithAddedParagraph(span.token, node);
    // What the editor cannot hold as written (raw HTML, an image alone) is tied to the nodes it
    // opens to alone, where those stand in its place.
    const nodes = opened ? 2 : nodesOf(span.token, node.maybeChild(child) ?? undefined) ?? nodesAlone(span.token, node, child, alone);
    if (nodes === null) return undefined;
    const next = i + 1 < spans.length ? first + spans[i + 1].first : first + lineCount;
    const block: SourceBlock = { ...splitBlock(lines, first + span.first, first + span.end, next), nodes };
    block.reader = textLines.slice(span.first, span.first + block.lines.length);
    if (isRawHtml(span.token)) block.html = true;
    const defs = definitions((span.token as { tokens?: Token[] }).tokens);
    if (defs.length) block.defs = defs;
    if (nodes === 1) {
      const inner = innerContainer(span.token, node.child(child), lines, first + span.first, alone);
      if (inner) block.inner = inner;
    }
    child += nodes;
    blocks.push(block);
  }
  if (child !== node.childCount || blocks.length === 0) return undefined;
  return { lead: lines.slice(first, first + spans[0].first), blocks };
}

/** What stands before `inner` on `line`, when the line ends with it. */
function markerBefore(line: string, inner: string): string | undefined {
  return line.endsWith(inner) ? line.slice(0, line.length - inner.length) : undefined;
}

function itemContainer(item: Tokens.ListItem, node: DocNode, lines: readonly Line[], first: number, alone: ReadAlone): Container | undefined {
  const firstText = item.text.split('\n')[0];
  const marker = markerBefore(item.raw.split('\n')[0], firstText);
  if (marker === undefined || /^\s*$/.test(marker)) return undefined;
  const indent = contentIndentOf(marker);
  if (indent === null) return undefined;
  const tokens = item.tokens.filter((token) => token.type !== 'checkbox');
  const inside = innerBlocks(tokens, item.text, node, lines, first, alone);
  if (!inside) return undefined;
  return {
    kind: 'item',
    ...inside,
    marker,
    indent,
    firstText,
    ...(item.task && { checked: Boolean(item.checked) }),
  };
}

function quoteContainer(token: Tokens.Blockquote, node: DocNode, lines: readonly Line[], first: number, alone: ReadAlone): Container | undefined {
  const marker = markerBefore(token.raw.split('\n')[0], token.text.split('\n')[0]);
  if (marker === undefined || !marker.includes('>')) return undefined;
  const inside = innerBlocks(token.tokens, token.text, node, lines, first, alone);
  return inside && { kind: 'quote', ...inside, marker, indent: marker };
}

function innerContainer(token: Token, node: DocNode, lines: readonly Line[], first: number, alone: ReadAlone): Container | undefined {
  if (token.type === 'list' && LIST_TYPES.has(node.type.name)) return listContainer(token as Tokens.List, node, lines, first, alone);
  if (token.type === 'blockquote' && node.type.name === 'blockquote') return quoteContainer(token as Tokens.Blockquote, node, lines, first, alone);
  return undefined;
}

/** The nodes a run of the body's lines opens to alone, as the editor reads them. */
export type ReadAlone = (text: string) => Fragment;

/**
 * The body's outline for a document whose first nodes came from the reading's groups: `cuts`
 * holds, for each boundary between two top-level blocks, whether the editor parsed the two apart;
 * `counts` the nodes of each group between cuts. Nodes after them were added by the editor. A
 * group of several blocks is tied block by block where it can be (see `tieGroup`).
 */
export function outlineBody(
  reading: BodyReading,
  groupCuts: readonly boolean[],
  groupCounts: readonly number[],
  doc: DocNode,
  readAlone: ReadAlone,
): Container | null {
  const { lines, spans } = reading;
  if (spans.length === 0) return emptyOutline(lines, doc);
  let cuts = groupCuts;
  let counts = groupCounts;
  const fits =
    cuts.length === spans.length - 1 && counts.length === cuts.filter(Boolean).length + 1 && counts.reduce((a, b) => a + b, 0) <= doc.childCount;
  if (!fits) {
    // Groups that do not account for the document (the load changed it): the body is one group,
    // tied block by block where it can be; the paragraph the editor ends a note with stays its own.
    const last = doc.lastChild;
    cuts = new Array<boolean>(spans.length - 1).fill(false);
    counts = [doc.childCount - (last && last.type.name === 'paragraph' && last.childCount === 0 ? 1 : 0)];
  }
  const blocks: SourceBlock[] = [];
  let node = 0;
  let group = 0;
  const blockOf = (i: number, j: number, at: number, nodes: number, alone: boolean): SourceBlock => {
    const next = j + 1 < spans.length ? spans[j + 1].first : lines.length;
    const block: SourceBlock = { ...splitBlock(lines, spans[i].first, spans[j].end, next), nodes };
    const defs = definitions(spans.slice(i, j + 1).map((s) => s.token));
    if (defs.length) block.defs = defs;
    // What the editor read with the blocks around it stands for its nodes only with them.
    if (!alone) {
      block.readWhole = true;
      return block;
    }
    if (i === j && nodes === 1) {
      const inner = innerContainer(spans[i].token, doc.child(at), lines, spans[i].first, readAlone);
      if (inner) block.inner = inner;
    }
    if (i === j && isRawHtml(spans[i].token)) block.html = true;
    return block;
  };
  for (let i = 0; i < spans.length; ) {
    let j = i;
    while (j < cuts.length && !cuts[j]) j += 1;
    // Blocks i..j form one group.
    const nodes = counts[group++];
    let at = node;
    for (const [a, b, n, alone] of tieGroup(reading, i, j, doc, node, nodes, readAlone)) {
      blocks.push(blockOf(a, b, at, n, alone));
      at += n;
    }
    node += nodes;
    i = j + 1;
  }
  for (; node < doc.childCount; node++) blocks.push({ lines: [], sep: [], nodes: 1, synthetic: true });
  return { kind: 'doc', lead: lines.slice(0, spans[0].first), blocks, marker: '', indent: '' };
}

function childrenOf(doc: DocNode, from: number, to: number): Fragment {
  const nodes: DocNode[] = [];
  for (let k = from; k < to; k++) nodes.push(doc.child(k));
  return Fragment.fromArray(nodes);
}

/** Whether `nodes` are the children of `doc` from `at` on. */
function standsAt(nodes: Fragment, doc: DocNode, at: number, end: number): boolean {
  if (at + nodes.childCount > end) return false;
  for (let k = 0; k < nodes.childCount; k++) if (!nodes.child(k).eq(doc.child(at + k))) return false;
  return true;
}

/**
 * The blocks of a group, i..j, with the nodes each became: [first block, last block, nodes,
 * whether they read so alone]. The editor read the group whole (raw HTML nests across its
 * blocks, say); a block that opens alone to the very nodes that stand in its place is tied to
 * them, from either end of the group, so that an edit elsewhere does not write it anew. What is
 * left between stays one run of blocks, which stands for its nodes only with the others.
 */
function tieGroup(reading: BodyReading, i: number, j: number, doc: DocNode, node: number, nodes: number, readAlone: ReadAlone): [number, number, number, boolean][] {
  if (i === j) return [[i, j, nodes, true]];
  const { lines, spans } = reading;
  // Each block is read alone once: the last one left is looked at from both ends and again whole.
  const readings = new Map<number, Fragment>();
  const alone = (k: number) => {
    let read = readings.get(k);
    if (!read) readings.set(k, (read = readAlone(readerText(lines.slice(spans[k].first, spans[k].end)))));
    return read;
  };
  const head: [number, number, number, boolean][] = [];
  const tail: [number, number, number, boolean][] = [];
  let start = node;
  let end = node + nodes;
  let a = i;
  let b = j;
  for (; a <= b; a++) {
    const read = alone(a);
    if (!standsAt(read, doc, start, end)) break;
    head.push([a, a, read.childCount, true]);
    start += read.childCount;
  }
  for (; b >= a; b--) {
    const read = alone(b);
    // Not into the nodes tied from the head: an empty block reads as one the head took.
    if (end - read.childCount < start || !standsAt(read, doc, end - read.childCount, end)) break;
    tail.unshift([b, b, read.childCount, true]);
    end -= read.childCount;
  }
  if (a > b) return [...head, ...tail];
  // One block left between reads alone as its nodes but for blanks at an edge (the blocks after
  // it ended its text): it stands for them alone too, and an edit in it is made in its own lines.
  const left = a === b && readsTheSame(alone(a), childrenOf(doc, start, end));
  return [...head, [a, b, end - start, left], ...tail];
}

function emptyOutline(lines: Line[], doc: DocNode): Container {
  const blocks: SourceBlock[] = [];
  for (let node = 0; node < doc.childCount; node++) blocks.push({ lines: [], sep: [], nodes: 1, synthetic: true });
  return { kind: 'doc', lead: lines, blocks, marker: '', indent: '' };
}
