// Which menu a right click on the editor surface opens.
import type { EditorView } from '@tiptap/pm/view';

export type ContextMenuRoute =
  | { kind: 'image'; pos: number }
  | { kind: 'text' }
  | { kind: 'editor' };

/** The document position of an image node drawn by this element, or null. */
function imageNodePos(view: EditorView, element: Element): number | null {
  if (element.tagName !== 'IMG') return null;
  try {
    const pos = view.posAtDOM(element, 0);
    return view.state.doc.nodeAt(pos)?.type.name === 'image' ? pos : null;
  } catch {
    return null;
  }
}

/** The menu for a right click at `target`, or null when the click is not on the surface. */
export function routeContextMenu(view: EditorView, target: EventTarget | null, container: Element): ContextMenuRoute | null {
  if (!(target instanceof Element) || !view.dom.contains(target)) return null;
  const pos = imageNodePos(view, target);
  if (pos !== null) return { kind: 'image', pos };
  const selection = window.getSelection();
  const inside = (node: Node | null) => node !== null && container.contains(node);
  if (selection && !selection.isCollapsed && inside(selection.anchorNode) && inside(selection.focusNode)) {
    return { kind: 'text' };
  }
  return { kind: 'editor' };
}
