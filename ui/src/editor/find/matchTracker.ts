// The find bar's matches, following the document edit by edit. A match that ends before the
// changed span or starts after it stays (shifted by the change in size after it); only the text
// of the runs around the span is searched again, until the search meets the kept matches.
//
// Searching a run from any offset that no match of it straddles finds the same matches after
// that offset as searching from the run's start. So the search starts where the kept matches
// before the change end (or a needle's length before the change), and stops at the first offset
// after the change that no old match straddles: from there on, the old matches are the result.
import type { Node as PmNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { changedSpan, type ChangedSpan } from './changedSpan';
import { scanDocument } from './findMatches';
import { MatchList } from './matchList';
import { RunSearch } from './runSearch';

export class MatchTracker {
  doc: PmNode;
  list: MatchList;

  constructor(
    doc: PmNode,
    readonly needle: string,
    readonly matchCase: boolean,
  ) {
    this.doc = doc;
    this.list = scanDocument(doc, needle, matchCase);
  }

  searchAgain(doc: PmNode): void {
    this.doc = doc;
    this.list = scanDocument(doc, this.needle, this.matchCase);
  }

  /** Follows a change of the document; one not made on the tracked document is searched afresh. */
  follow(tr: Transaction): void {
    if (!tr.docChanged) return;
    if (!this.needle) {
      this.doc = tr.doc;
      return;
    }
    const span = tr.before === this.doc ? changedSpan(tr) : 'unknown';
    if (span === 'unknown') return this.searchAgain(tr.doc);
    if (span) this.list = this.around(tr.doc, span, tr.doc.content.size - tr.before.content.size);
    this.doc = tr.doc;
  }

  /** The matches of `doc`, which differs from the tracked one only inside `span`. */
  private around(doc: PmNode, span: ChangedSpan, shift: number): MatchList {
    const { needle, matchCase } = this;
    const size = needle.length;
    const old = this.list;
    const starts = old.starts;
    // Kept before the change: the matches that end at its start or earlier.
    const before = old.firstStartingAt(span.from - size + 1);
    const searchFrom = Math.max(0, span.from - size + 1, before > 0 ? starts[before - 1] + size : 0);
    // Kept after the change (as far as the search below leaves them): those that start after it.
    const after = Math.max(before, old.firstStartingAt(span.to - shift));
    // After the change: the end of the old match that straddles `pos`, or -1. Any old match
    // counts, kept or not: the old search went on from its end.
    const oldEndAround = (pos: number): number => {
      const k = old.firstStartingAt(pos - shift) - 1;
      return k >= 0 && starts[k] + shift + size > pos ? starts[k] + shift + size : -1;
    };

    const found: number[] = [];
    let resume = span.to;
    // A run that starts where the change ends is new there: the old search may have gone on
    // across that point, so it is searched too.
    doc.nodesBetween(searchFrom, Math.min(doc.content.size, span.to + 1), (node, pos) => {
      if (!node.isText || !node.text) return true;
      const text = node.text;
      const run = new RunSearch(text, needle, matchCase);
      const changeEnd = span.to - pos;
      let at = Math.max(0, searchFrom - pos);
      while (at < text.length) {
        const straddled = at >= changeEnd ? oldEndAround(pos + at) : -1;
        if (at >= changeEnd && straddled === -1) break;
        // Occurrences that could differ from the old ones start before this.
        const horizon = Math.min(text.length, Math.max(changeEnd, straddled - pos));
        const hit = run.find(at, horizon);
        if (hit === -1) {
          at = horizon;
        } else {
          found.push(pos + hit);
          at = hit + size;
        }
      }
      resume = Math.max(resume, pos + Math.min(at, text.length));
      return false;
    });

    const next = starts.slice(0, before).concat(found);
    for (let i = Math.max(after, old.firstStartingAt(resume - shift)); i < starts.length; i += 1) next.push(starts[i] + shift);
    return new MatchList(next, size);
  }
}
