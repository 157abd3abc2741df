// Replacing found text. The new text takes the marks of the run it replaces (a match never
// spans two runs); an empty replacement deletes the match.
import type { EditorState, Transaction } from '@tiptap/pm/state';
import type { FindMatch } from './findMatches';
import type { MatchList } from './matchList';

function replaceOne(tr: Transaction, state: EditorState, match: FindMatch, text: string): Transaction {
  if (text === '') return tr.delete(match.from, match.to);
  const marks = state.doc.nodeAt(match.from)?.marks ?? [];
  return tr.replaceWith(match.from, match.to, state.schema.text(text, marks));
}

export function replaceMatchTransaction(state: EditorState, match: FindMatch, text: string): Transaction {
  return replaceOne(state.tr, state, match, text).scrollIntoView();
}

/** Every match in one transaction, so one undo step restores them all. */
export function replaceAllTransaction(state: EditorState, matches: MatchList, text: string): Transaction {
  const tr = state.tr;
  // From the last to the first: earlier positions stay valid.
  for (let i = matches.length - 1; i >= 0; i -= 1) replaceOne(tr, state, matches.at(i), text);
  return tr.scrollIntoView();
}
