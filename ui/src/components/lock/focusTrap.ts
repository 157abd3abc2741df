// Keeps keyboard focus inside a layer that covers the page: Tab wraps around within it, and
// focus that lands anywhere else is pulled back.
import { useEffect, type RefObject } from 'react';

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function focusableIn(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

/** Tab handling for the layer's own keydown: wraps from the last element to the first and back. */
export function wrapTab(root: HTMLElement, event: { key: string; shiftKey: boolean; preventDefault(): void }) {
  if (event.key !== 'Tab') return;
  const items = focusableIn(root);
  if (items.length === 0) {
    event.preventDefault();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  const active = document.activeElement;
  const inside = active instanceof HTMLElement && root.contains(active);
  if (event.shiftKey && (active === first || !inside)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (active === last || !inside)) {
    event.preventDefault();
    first.focus();
  }
}

/** While mounted, focus moving outside the layer goes back to `fallback()` (or its first element). */
export function useFocusReturn(root: RefObject<HTMLElement | null>, fallback?: () => HTMLElement | null) {
  useEffect(() => {
    const onFocusIn = (event: FocusEvent) => {
      const layer = root.current;
      if (!layer || (event.target instanceof Node && layer.contains(event.target))) return;
      (fallback?.() ?? focusableIn(layer)[0])?.focus();
    };
    document.addEventListener('focusin', onFocusIn, true);
    return () => document.removeEventListener('focusin', onFocusIn, true);
  }, [root, fallback]);
}
