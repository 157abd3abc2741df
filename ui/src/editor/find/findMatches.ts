// Plain-text search over the editor's document. A match lies inside one text run (one text
// node, one set of marks): a word half in bold, or split by a hard break, is not found.
// Matches do not overlap: each run is searched from its start, going on after each match.
import type { Node as PmNode } from '@tiptap/pm/model';
import { MatchList, type FindMatch } from './matchList';
import { RunSearch } from './runSearch';

/** What is searched for: the trimmed query, lower-cased unless the case must match. */
export function needleOf(query: string, matchCase: boolean): string {
  const trimmed = query.trim();
  return matchCase ? trimmed : trimmed.toLowerCase();
}

/** Every match of `needle` in the document. */
export function scanDocument(doc: PmNode, needle: string, matchCase: boolean): MatchList {
  if (!needle) return MatchList.empty;
  const starts: number[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText || !node.text) return;
    const run = new RunSearch(node.text, needle, matchCase, true);
    for (let at = run.find(0); at !== -1; at = run.find(at + needle.length)) starts.push(pos + at);
  });
  return new MatchList(starts, needle.length);
}

export function findMatches(doc: PmNode, query: string, matchCase: boolean): FindMatch[] {
  const list = scanDocument(doc, needleOf(query, matchCase), matchCase);
  return list.slice(0, list.length);
}
