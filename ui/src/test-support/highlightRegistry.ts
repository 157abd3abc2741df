// A stand-in for the style sheet's highlight registry (`CSS.highlights`, `Highlight`), which
// jsdom lacks; what the find bar hands to it is read back as text of the editor's document.
import type { Editor } from '@tiptap/core';
import { MATCH_HIGHLIGHT } from '../editor/find/findHighlight';

type Globals = { CSS?: unknown; Highlight?: unknown };

/** Installs the registry; answers the function that takes it away again. */
export function installHighlightRegistry(): () => void {
  const globals = globalThis as Globals;
  const saved = { CSS: globals.CSS, Highlight: globals.Highlight };
  class FakeHighlight extends Set<AbstractRange> {
    priority = 0;
    constructor(...ranges: AbstractRange[]) {
      super(ranges);
    }
  }
  globals.CSS = { ...(saved.CSS as object | undefined), highlights: new Map<string, FakeHighlight>() };
  globals.Highlight = FakeHighlight;
  return () => {
    globals.CSS = saved.CSS;
    globals.Highlight = saved.Highlight;
  };
}

/** The active match as the layer beside the note names it, or null. */
export function activeMarked(): { from: number; to: number } | null {
  const named = document.querySelector<HTMLElement>('.editor-find-ring-layer')?.dataset.match;
  if (!named) return null;
  const [from, to] = named.split('-').map(Number);
  return { from, to };
}

/**
 * The painted matches in document order, as their text; the active one, which the layer beside
 * the note marks over them, ends in "*".
 */
export function paintedTexts(editor: Editor): string[] {
  const painted = new Map<number, string>();
  for (const range of CSS.highlights.get(MATCH_HIGHLIGHT) ?? []) {
    const from = editor.view.posAtDOM(range.startContainer, range.startOffset);
    const to = editor.view.posAtDOM(range.endContainer, range.endOffset);
    painted.set(from, editor.state.doc.textBetween(from, to));
  }
  const active = activeMarked();
  if (active) painted.set(active.from, `${editor.state.doc.textBetween(active.from, active.to)}*`);
  return [...painted].sort(([a], [b]) => a - b).map(([, text]) => text);
}

/** The first painted position (in document order), or -1. */
export function firstPainted(editor: Editor): number {
  let first = Infinity;
  for (const range of CSS.highlights.get(MATCH_HIGHLIGHT) ?? []) first = Math.min(first, editor.view.posAtDOM(range.startContainer, range.startOffset));
  first = Math.min(first, activeMarked()?.from ?? Infinity);
  return first === Infinity ? -1 : first;
}
