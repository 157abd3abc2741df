// Text typed or deleted inside a block of Markdown, made in the block's own text: a reference
// link, an autolink, a bare address, emphasis characters, entities and escapes elsewhere in the
// block stay as the user wrote them, where the converter would write them its own way.
import type { Node as DocNode } from '@tiptap/pm/model';
import type { LinkDefinitions } from './lexerAtPosition';
import { editMarks } from './markdownMarkEdit';
import { readSource } from './markdownShown';
import { rowsFitHeader } from './pipeTable';
import { alignShown, OBJECT, textChange } from './shownText';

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

// A line break typed: the tag reads as one inside any line, a table row's included.
const LINE_BREAK = '<br>';

/** The line breaks among nodes, and their other leaves (images). */
function leaves(nodes: readonly DocNode[]): { breaks: number; others: number } {
  const count = { breaks: 0, others: 0 };
  for (const node of nodes) {
    node.descendants((leaf) => {
      if (leaf.isLeaf && !leaf.isText) count[leaf.type.name === 'hardBreak' ? 'breaks' : 'others'] += 1;
    });
  }
  return count;
}

/** Forms of the typed text to try: as typed, then with backslashes before what may be syntax (not in a line break's tag), fewest first. */
function* typedForms(text: string, reads: (inserted: string) => boolean): Generator<string> {
  yield text;
  const tags = new Set([...text.matchAll(new RegExp(LINE_BREAK, 'g'))].flatMap((m) => [...LINE_BREAK].map((_, i) => m.index + i)));
  const places = [...text.matchAll(MAY_NEED_ESCAPE)].map((m) => m.index).filter((i) => !tags.has(i));
  if (places.length === 0 || places.length > 8) return;
  const keep = new Set(places);
  const written = () => text.split('').map((c, i) => (keep.has(i) ? `\\${c}` : c)).join('');
  if (!reads(written())) return;
  // Each backslash that is not needed goes, later ones first: of \<b\> the first stays.
  for (const place of [...places].reverse()) {
    keep.delete(place);
    if (!reads(written())) keep.add(place);
  }
  yield written();
}

const MAX_PLACES = 8;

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
  const found = textChange(shownOfNodes(before), shownOfNodes(after));
  if (!found) return marksEdited(source, links, before, after, reads);
  if (found.removed.includes(OBJECT)) return null;
  // The only objects typed may be line breaks, each written as the tag.
  const typedBreaks = found.inserted.split(OBJECT).length - 1;
  if (typedBreaks > 0) {
    const [was, now] = [leaves(before), leaves(after)];
    if (now.others !== was.others || now.breaks - was.breaks !== typedBreaks) return null;
  }
  const change = typedBreaks > 0 ? { ...found, inserted: found.inserted.split(OBJECT).join(LINE_BREAK) } : found;
  const reading = readSource(source, links);
  const shown = reading && alignShown(reading.shown, shownOfNodes(before));
  if (!reading || !shown) return null;
  const { bounds, tokens } = reading;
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

  // A line typed into code stands behind what the line it is typed in stands behind.
  const inCode = (place: number, text: string) => {
    const code = reading.code.find((c) => place > c.start && place <= c.end);
    const line = code?.lines.filter((at) => at <= place).pop();
    if (line === undefined) return text;
    const lead = source.slice(source.lastIndexOf('\n', line - 1) + 1, line);
    // An empty line gets what stands before the code only as far as it is not blank (a quote's marker).
    return text.replace(/\n(?=(\n)?)/g, (_m, empty: string | undefined) => `\n${empty === undefined ? lead : lead.trimEnd()}`);
  };

  // A tag left open reads the same in the block alone, but runs on into the blocks after it.
  const open = openTags(source);
  const fits = rowsFitHeader(source);
  const holds = (result: string) => openTags(result) === open && (!fits || rowsFitHeader(result)) && reads(result);
  for (const cut of cuts) {
    for (const place of places(cut)) {
      if (inserted === '') {
        const result = apply(cut, place, '');
        if (holds(result)) return result;
        continue;
      }
      for (const typed of typedForms(inCode(place, inserted), (text) => holds(apply(cut, place, text)))) {
        const result = apply(cut, place, typed);
        if (holds(result)) return result;
      }
    }
  }
  return null;
}

/** `source` with a mark put on or taken off in it, where the nodes show the same text (see `editMarks`). */
function marksEdited(source: string, links: LinkDefinitions, before: readonly DocNode[], after: readonly DocNode[], reads: (source: string) => boolean): string | null {
  const reading = readSource(source, links);
  const shown = reading && alignShown(reading.shown, shownOfNodes(before));
  if (!reading || !shown) return null;
  const open = openTags(source);
  return editMarks(source, reading, shown, before, after, (result) => openTags(result) === open && reads(result));
}

const TAG = /(\\?)<(\/?)([A-Za-z][A-Za-z0-9-]*)\b(?:[^>"']|"[^"]*"|'[^']*')*?(\/?)>/g;
const VOID_TAGS = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);

/** The HTML tags a text leaves open, in order. */
function openTags(text: string): string {
  if (!text.includes('<')) return '';
  const stack: string[] = [];
  for (const [, escaped, closing, tag, selfClosing] of text.matchAll(TAG)) {
    const name = tag.toLowerCase();
    if (escaped || selfClosing || VOID_TAGS.has(name)) continue;
    if (!closing) stack.push(name);
    else if (stack.lastIndexOf(name) >= 0) stack.splice(stack.lastIndexOf(name));
  }
  return stack.join(' ');
}
