// A stand-in for the style sheet's highlight registry (`CSS.highlights`, `Highlight`), which
// jsdom lacks; what the find bar hands to it is read back as text of the editor's document.
import type { Editor } from '@tiptap/core';
import { ACTIVE_HIGHLIGHT, MATCH_HIGHLIGHT } from '../editor/find/findHighlight';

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

/**
 * The painted matches in document order, as their text; one the active highlight is on top of
 * ends in "*". Painted as the page does: a higher priority over a lower one, and for the same
 * priority the highlight registered later (the registry keeps the order of its names) on top.
 */
export function paintedTexts(editor: Editor): string[] {
  const painted = new Map<number, string>();
  const layers = [...CSS.highlights].filter(([name]) => name === MATCH_HIGHLIGHT || name === ACTIVE_HIGHLIGHT);
  // A stable sort: for the same priority, the order of registering stays.
  layers.sort(([, a], [, b]) => a.priority - b.priority);
  for (const [name, highlight] of layers) {
    for (const range of highlight) {
      const from = editor.view.posAtDOM(range.startContainer, range.startOffset);
      const to = editor.view.posAtDOM(range.endContainer, range.endOffset);
      painted.set(from, `${editor.state.doc.textBetween(from, to)}${name === ACTIVE_HIGHLIGHT ? '*' : ''}`);
    }
  }
  return [...painted].sort(([a], [b]) => a - b).map(([, text]) => text);
}

/** The first painted position (in document order), or -1. */
export function firstPainted(editor: Editor): number {
  let first = Infinity;
  for (const name of [MATCH_HIGHLIGHT, ACTIVE_HIGHLIGHT]) {
    for (const range of CSS.highlights.get(name) ?? []) first = Math.min(first, editor.view.posAtDOM(range.startContainer, range.startOffset));
  }
  return first === Infinity ? -1 : first;
}
