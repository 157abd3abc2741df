// Replacing one match. The new text takes the marks of the run it replaces (a match never
// spans two runs); an empty replacement deletes the match.
import type { EditorState, Transaction } from '@tiptap/pm/state';
import type { FindMatch } from './matchList';

export function replaceMatchTransaction(state: EditorState, match: FindMatch, text: string): Transaction {
  const tr = state.tr;
  if (text === '') return tr.delete(match.from, match.to).scrollIntoView();
  const marks = state.doc.nodeAt(match.from)?.marks ?? [];
  return tr.replaceWith(match.from, match.to, state.schema.text(text, marks)).scrollIntoView();
}
