// The headings of the editor's document, followed edit by edit: only the part of the document
// that changed is read again, so typing in a long note costs what the edit touched.
import type { Node as PmNode } from '@tiptap/pm/model';
import { firstIndexWhere } from '../firstIndexWhere';
import type { OutlineEntry } from './outlineEntries';

interface TrackedHeading {
  pos: number;
  end: number;
  level: number;
  text: string;
  /** Its entry; null for an empty heading, which is counted but not listed. */
  entry: OutlineEntry | null;
}

function entryOf(heading: TrackedHeading, index: number): OutlineEntry | null {
  return heading.text ? { level: heading.level, text: heading.text, id: `heading-${index}`, index } : null;
}

/** Headings overlapping from..to, in document order; text blocks are not entered. */
function headingsBetween(doc: PmNode, from: number, to: number): TrackedHeading[] {
  const found: TrackedHeading[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (node.type.name === 'heading') {
      const level = Number(node.attrs.level);
      found.push({ pos, end: pos + node.nodeSize, level, text: node.textContent.trim(), entry: null });
      return false;
    }
    return !node.isTextblock && !node.isLeaf;
  });
  return found;
}

/** The first index whose heading passes `test`, for a test that holds from some index on. */
const firstPassing = (headings: TrackedHeading[], test: (heading: TrackedHeading) => boolean): number =>
  firstIndexWhere(headings.length, (i) => test(headings[i]));

const sameHeadings = (a: TrackedHeading[], b: TrackedHeading[]): boolean =>
  a.length === b.length && a.every((heading, i) => heading.level === b[i].level && heading.text === b[i].text);

export class OutlineTracker {
  private doc: PmNode;
  private readonly headings: TrackedHeading[];
  /** The listed entries; a new array (with the untouched entries kept) whenever they change. */
  entries: OutlineEntry[];

  constructor(doc: PmNode) {
    this.doc = doc;
    this.headings = headingsBetween(doc, 0, doc.content.size);
    this.headings.forEach((heading, index) => (heading.entry = entryOf(heading, index)));
    this.entries = this.listed();
  }

  /** Follows the document to `doc`; answers whether the entries changed. */
  update(doc: PmNode): boolean {
    const old = this.doc;
    this.doc = doc;
    const start = old.content.findDiffStart(doc.content);
    if (start === null) return false;
    let { a: endA, b: endB } = old.content.findDiffEnd(doc.content) ?? { a: old.content.size, b: doc.content.size };
    // The common end may overlap the common start (a repeated character typed): widen both.
    const overlap = start - Math.min(endA, endB);
    if (overlap > 0) {
      endA += overlap;
      endB += overlap;
    }
    const shift = endB - endA;
    const headings = this.headings;
    const first = firstPassing(headings, (h) => h.end >= start);
    const after = firstPassing(headings, (h) => h.pos > endA);
    for (let i = after; i < headings.length; i += 1) {
      headings[i].pos += shift;
      headings[i].end += shift;
    }
    const removed = headings.slice(first, after);
    if (removed.length === 0 && start === endB) return false;
    const from = removed.length > 0 ? Math.min(start, removed[0].pos) : start;
    const lastEnd = removed.length > 0 ? removed[removed.length - 1].end : -1;
    const to = Math.max(endB, lastEnd > endA ? lastEnd + shift : endB);
    const added = headingsBetween(doc, from, to);
    headings.splice(first, removed.length, ...added);
    if (sameHeadings(removed, added)) {
      // Same texts: the entries stay as they are (their positions followed above).
      added.forEach((heading, i) => (heading.entry = removed[i].entry));
      return false;
    }
    // Entries after the change keep theirs unless their index moved.
    const renumberTo = added.length === removed.length ? first + added.length : headings.length;
    for (let i = first; i < renumberTo; i += 1) headings[i].entry = entryOf(headings[i], i);
    this.entries = this.listed();
    return true;
  }

  private listed(): OutlineEntry[] {
    const entries: OutlineEntry[] = [];
    for (const heading of this.headings) if (heading.entry) entries.push(heading.entry);
    return entries;
  }
}
