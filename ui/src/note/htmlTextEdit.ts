// Text typed or deleted inside a raw HTML block, made in the HTML itself: the block keeps its
// tags, attributes and layout, which the editor cannot show and the converter would not write.
import { diffChars } from 'diff';
import { alignShown, OBJECT, pushShown, pushWithEntities, textChange, type Shown, type TextChange } from './shownText';

const COMMENT_END = '-->';
const NODE_TAG = /^<(?:br|hr|img)\b/i;
// The blocks that only the line holding their end tag ends, blank lines inside them kept.
const PREFORMATTED = /^\s{0,3}<(?:pre|script|style|textarea)(?:[\s>]|$)/i;
const BLOCK_TAG = /^<\/?(?:address|article|aside|blockquote|dd|details|div|dl|dt|figcaption|figure|footer|h[1-6]|header|hr|li|main|nav|ol|p|pre|section|summary|table|tbody|td|tfoot|th|thead|tr|ul)\b/i;

/** The end of the tag that starts at `at` (past its `>`, quoted values read whole). */
function tagEnd(html: string, at: number): number {
  let quote = '';
  for (let i = at + 1; i < html.length; i++) {
    const c = html[i];
    if (quote) {
      if (c === quote) quote = '';
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (c === '>') {
      return i + 1;
    }
  }
  return html.length;
}

type Read = Shown & { tagEnds: number[]; blockStarts: Set<number> };

/** The text the HTML shows, character by character with where each stands; with where each tag ends, and which of them open a block. */
function shownText(html: string): Read {
  const shown = { text: '', from: [] as number[], to: [] as number[], tagEnds: [] as number[], blockStarts: new Set<number>() };
  for (let i = 0; i < html.length; ) {
    if (html.startsWith('<!--', i)) {
      const end = html.indexOf(COMMENT_END, i + 4);
      i = end < 0 ? html.length : end + COMMENT_END.length;
    } else if (html[i] === '<' && /[a-z/!?]/i.test(html[i + 1] ?? '')) {
      const end = tagEnd(html, i);
      shown.tagEnds.push(end);
      if (html[i + 1] !== '/' && BLOCK_TAG.test(html.slice(i, end))) shown.blockStarts.add(end);
      // A line break or an image is a node of the editor's.
      if (NODE_TAG.test(html.slice(i, end))) pushShown(shown, OBJECT, i, end);
      i = end;
    } else {
      let end = i + 1;
      while (end < html.length && html[end] !== '<') end += 1;
      pushWithEntities(shown, html, i, end);
      i = end;
    }
  }
  return shown;
}

const escapeHtml = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// How much of the shown text on each side of an edit is looked for with it, to place it: less
// where the editor reads the blanks between two elements otherwise than the HTML writes them.
const CONTEXTS = [24, 12, 6, 3];

/** Where the removed text starts in the HTML's shown text: found once with its context, else null. */
function placeIn(text: string, before: string, head: number, removed: number, tail: number): number | null {
  for (const size of CONTEXTS) {
    const left = before.slice(Math.max(0, head - size), head);
    const right = before.slice(before.length - tail, before.length - tail + size);
    if (left.length + right.length === 0) continue;
    // A line end of the HTML between two elements shows as a blank.
    const needle = (left + before.slice(head, head + removed) + right).replace(/\n/g, ' ');
    const at = text.indexOf(needle);
    if (at >= 0 && text.indexOf(needle, at + 1) < 0) return at + left.length;
  }
  return null;
}

/** Where in the HTML the text replacing `removed` characters from `start` of the shown text goes: the ranges to replace, the likeliest first. */
function placesFor(shown: Read, htmlLength: number, start: number, removed: number): [number, number][] {
  const end = start + removed;
  if (removed) {
    // Only plain characters are removed: no tag or comment stands among them.
    for (let k = start; k < end - 1; k++) if (shown.to[k] !== shown.from[k + 1]) return [];
    return [[shown.from[start], shown.to[end - 1]]];
  }
  // Right after the start of the block it is typed at the start of (a cell, say), else right after
  // the character before, right before the one after, or between two tags there.
  const low = start > 0 ? shown.to[start - 1] : 0;
  const high = start < shown.text.length ? shown.from[start] : htmlLength;
  const between = shown.tagEnds.filter((at) => at > low && at < high);
  const opened = between.filter((at) => shown.blockStarts.has(at));
  return [...new Set([...opened.slice(-1), low, high, ...between])].slice(0, 8).map((at) => [at, at]);
}

// Edits at several places are looked for up to this many characters typed and removed in all.
const MAX_EDIT_LENGTH = 256;

/**
 * The changes, each a run of the text before them, that turned the text `removed` starting at
 * `head` into `inserted` (the one run that holds them all): null where they are more than a few.
 */
function changesApart({ head, removed, inserted }: TextChange): TextChange[] | null {
  const parts = diffChars(removed, inserted, { maxEditLength: MAX_EDIT_LENGTH });
  if (!parts) return null;
  const changes: TextChange[] = [];
  let at = head;
  for (const part of parts) {
    const last = changes[changes.length - 1];
    const joins = last !== undefined && last.head + last.removed.length === at;
    if (!part.added && !part.removed) {
      at += part.value.length;
      continue;
    }
    const change = joins ? last : { head: at, removed: '', inserted: '' };
    if (!joins) changes.push(change);
    if (part.added) change.inserted += part.value;
    else {
      change.removed += part.value;
      at += part.value.length;
    }
  }
  return changes;
}

// How many ways to write edits at several places are tried, at most.
const MAX_WAYS = 16;

/**
 * `html` with the edit that turned the text `before` into `after` made in it, where the text
 * around the edit stands in the HTML once and the characters removed are written plainly there:
 * the ways to write it, the likeliest first (text typed between two elements may belong to
 * either); none where it cannot be placed so. Edits at several places of the text (typed into
 * two lines before a save) are each made where they were.
 */
export function editShownText(html: string, before: string, after: string): string[] {
  const change = textChange(before, after);
  if (!change) return [html];
  const { head, removed, inserted } = change;
  const tail = before.length - head - removed.length;
  const read = shownText(html);
  // The text as the editor holds it lines up with the HTML's but for blanks, else the edit is
  // placed by the text around it.
  const aligned = alignShown(read, before);
  const shown = { ...read, ...(aligned ?? {}) };
  // A line break typed would be the HTML's own, and a blank line would end the block, but in
  // a block of preformatted text, where line breaks are kept and blank lines do not end it.
  const newlines = PREFORMATTED.test(html);
  if (newlines || !inserted.includes('\n')) {
    const place = aligned ? head : placeIn(read.text.replace(/\n/g, ' '), before, head, removed.length, tail);
    if (place === null) return [];
    const typed = escapeHtml(inserted);
    const once = placesFor(shown, html.length, place, removed.length).map(([from, to]) => html.slice(0, from) + typed + html.slice(to));
    if (once.length) return once;
  }
  const changes = aligned && changesApart(change);
  return changes ? editedApart(html, shown, changes, newlines) : [];
}

/** `html` with each of `changes` made where it stands: the first way of each, then the others of one at a time. */
function editedApart(html: string, shown: Read, changes: TextChange[], newlines: boolean): string[] {
  if (!newlines && changes.some((c) => c.inserted.includes('\n'))) return [];
  const ways = changes.map((c) => placesFor(shown, html.length, c.head, c.removed.length));
  if (ways.some((w) => w.length === 0)) return [];
  const write = (choice: number[]) => {
    let out = html;
    // The last first, so that the offsets of those before it stay.
    for (let i = changes.length - 1; i >= 0; i--) {
      const [from, to] = ways[i][choice[i]];
      out = out.slice(0, from) + escapeHtml(changes[i].inserted) + out.slice(to);
    }
    return out;
  };
  const firsts = changes.map(() => 0);
  const written = [write(firsts)];
  ways.forEach((w, i) => {
    for (let k = 1; k < w.length && written.length < MAX_WAYS; k++) written.push(write(firsts.map((f, j) => (j === i ? k : f))));
  });
  return written;
}
