// Plain-text search over the editor's document. A match lies inside one text run (one text
// node, one set of marks): a word half in bold, or split by a hard break, is not found.
import type { Node as PmNode } from '@tiptap/pm/model';

export interface FindMatch {
  from: number;
  to: number;
}

export function findMatches(doc: PmNode, query: string, matchCase: boolean): FindMatch[] {
  const trimmed = query.trim();
  const needle = matchCase ? trimmed : trimmed.toLowerCase();
  if (!needle) return [];
  const matches: FindMatch[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText || !node.text) return;
    const text = matchCase ? node.text : node.text.toLowerCase();
    // Lower-casing can change a text's length (İ); such a run is searched as written.
    const haystack = text.length === node.text.length ? text : node.text;
    for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + Math.max(needle.length, 1))) {
      matches.push({ from: pos + at, to: pos + at + needle.length });
    }
  });
  return matches;
}
