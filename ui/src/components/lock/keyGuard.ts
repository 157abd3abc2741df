// While the session is locked, or its code window is up, the page's shortcuts must not act.
// Installed on the window before the page renders, so it runs ahead of every other window
// listener and can stop them all.
import { useUiStore } from '../../stores/uiStore';

function activeLayer(doc: Document): Element | null {
  const { secmodeLocked, showSecmodeCodeModal } = useUiStore.getState();
  if (secmodeLocked) return doc.querySelector('.lock-overlay');
  if (showSecmodeCodeModal) return doc.querySelector('.secmode-modal-overlay');
  return null;
}

/** Answers the function that removes the guard. */
export function installLockKeyGuard(target: Window = window): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    const layer = activeLayer(target.document);
    if (!layer) return;
    const inside = event.target instanceof Node && layer.contains(event.target);
    if (!inside) {
      event.preventDefault();
      event.stopImmediatePropagation();
    } else if (event.ctrlKey || event.metaKey || event.altKey) {
      // No listener of the page sees a shortcut; the web view's own editing keys (paste into a
      // box) still work, as their default action is kept.
      event.stopImmediatePropagation();
    }
  };
  target.addEventListener('keydown', onKeyDown, true);
  return () => target.removeEventListener('keydown', onKeyDown, true);
}
