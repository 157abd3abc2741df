// Keys at the pieces of a long code block, where the web view's own handling goes wrong or costs.
import type { EditorView } from '@tiptap/pm/view';

export const CODE_PIECE_CLASS = 'code-piece';

/** The text node of a piece after the first, when `node`/`offset` is at its start. */
function pieceStartText(node: Node | null, offset: number): Text | null {
  if (!(node instanceof Text) || offset !== 0 || node.data[0] !== '\n') return null;
  const piece = node.parentElement;
  return piece?.classList.contains(CODE_PIECE_CLASS) && piece.previousElementSibling?.classList.contains(CODE_PIECE_CLASS) ? node : null;
}

/**
 * Every piece after the first begins with the line feed that ends the line before it, an empty
 * first line drawn with no height. The web view's own Down key from a piece's last line stops on
 * that line, where the caret is not seen and stands where it stood: after the key it is taken on
 * to the next line, as near the column it left as that line allows.
 */
export function skipPieceStartAfterKey(view: EditorView, extend: boolean): void {
  const { head } = view.state.selection;
  if (view.state.selection.$head.parent.type.name !== 'codeBlock') return;
  const column = view.coordsAtPos(head).left;
  setTimeout(() => {
    const selection = view.dom.ownerDocument.getSelection();
    const text = selection && pieceStartText(selection.focusNode, selection.focusOffset);
    if (!text || view.isDestroyed) return;
    const nextLine = document.createRange();
    nextLine.setStart(text, 1);
    nextLine.setEnd(text, Math.min(text.length, 2));
    const box = nextLine.getBoundingClientRect();
    const hit = typeof document.caretRangeFromPoint === 'function' ? document.caretRangeFromPoint(column, box.top + box.height / 2) : null;
    const [node, offset] = hit && text.parentElement!.contains(hit.startContainer) ? [hit.startContainer, hit.startOffset] : [text, 1];
    if (extend) selection.extend(node, offset);
    else selection.collapse(node, offset);
  });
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
