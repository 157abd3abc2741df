// The caret at a piece's start. Every piece of a long code block after the first begins with the
// line feed that ends the line before it, an empty first line drawn with no height. The web
// view's own Down key from a piece's last line stops on that empty line, where the caret is not
// seen and stands where it stood: it is taken on to the next line, as near the column it left
// as that line allows.
import type { EditorView } from '@tiptap/pm/view';

export const CODE_PIECE_CLASS = 'code-piece';

/** The text node of a piece after the first, when `node`/`offset` is at its start. */
function pieceStartText(node: Node | null, offset: number): Text | null {
  if (!(node instanceof Text) || offset !== 0 || node.data[0] !== '\n') return null;
  const piece = node.parentElement;
  return piece?.classList.contains(CODE_PIECE_CLASS) && piece.previousElementSibling?.classList.contains(CODE_PIECE_CLASS) ? node : null;
}

/** After the web view has handled the Down key now being pressed, moves the caret off a piece's empty first line. */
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
