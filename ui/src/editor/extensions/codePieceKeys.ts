// Keys at the pieces of a long code block, where the web view's own handling goes wrong or costs.
import { TextSelection } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

export const CODE_PIECE_CLASS = 'code-piece';

/**
 * Every piece after the first begins with the line feed that ends the line before it, an empty
 * first line drawn with no height. The web view's own Down key from a piece's last line stops on
 * that line, where the caret is not seen and stands where it stood: from there the caret is taken
 * to the next line by the editor, as near the column it left as that line allows. Answers
 * whether it took the key. `isPieceStart(pos)`: whether a piece starts at `pos`.
 */
export function downAcrossPieceStart(view: EditorView, extend: boolean, isPieceStart: (pos: number) => boolean): boolean {
  const { state } = view;
  const { head, $head } = state.selection;
  if ($head.parent.type.name !== 'codeBlock') return false;
  const lineEnd = $head.parent.textContent.indexOf('\n', $head.parentOffset);
  const end = $head.start() + lineEnd;
  if (lineEnd === -1 || !isPieceStart(end)) return false;
  // On the line's last row: measured alike, by the character before each.
  if (head !== end && Math.abs(view.coordsAtPos(head, -1).top - view.coordsAtPos(end, -1).top) > 1) return false;
  const { node, offset } = view.domAtPos(end + 1, 1);
  if (!(node instanceof Text) || offset !== 1) return false;
  const firstChar = document.createRange();
  firstChar.setStart(node, 1);
  firstChar.setEnd(node, Math.min(node.length, 2));
  const box = firstChar.getBoundingClientRect();
  const found = view.posAtCoords({ left: view.coordsAtPos(head).left, top: box.top + box.height / 2 });
  const to = found && found.pos > end ? found.pos : end + 1;
  view.dispatch(state.tr.setSelection(TextSelection.create(state.doc, extend ? state.selection.anchor : to, to)).scrollIntoView());
  return true;
}

/**
 * A character typed over a selection across pieces, put in by the editor: the web view's own
 * deletion across the pieces' elements leaves the editor to draw the whole block again (a second
 * in a 1 MB log). Answers whether it took the key. Composition and keys with modifiers are left
 * to the web view.
 */
export function typeOverPieces(view: EditorView, event: KeyboardEvent): boolean {
  const { from, to, $from } = view.state.selection;
  if (from === to || event.key.length !== 1 || event.isComposing || event.ctrlKey || event.metaKey || event.altKey) return false;
  if ($from.parent.type.name !== 'codeBlock' || to > $from.end()) return false;
  const start = view.domAtPos(from, 1).node;
  const end = view.domAtPos(to, -1).node;
  const pieceOf = (node: Node) => (node instanceof Element ? node : node.parentElement)?.closest(`.${CODE_PIECE_CLASS}`);
  if (!pieceOf(start) || pieceOf(start) === pieceOf(end)) return false;
  const text = event.key;
  const typed = () => view.state.tr.insertText(text, from, to);
  if (!view.someProp('handleTextInput', (f) => f(view, from, to, text, typed))) view.dispatch(typed().scrollIntoView());
  return true;
}
