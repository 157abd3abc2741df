// The highlights of the find bar: painted for the matches in and near the shown part of the
// scroll area, and for the active match wherever it is; painted again when scrolling goes beyond
// them. While the matches are few, or where nothing is laid out, every match is painted.
import type { Editor } from '@tiptap/core';
import { useEffect, useRef, type RefObject } from 'react';
import { canPaintHighlights, FindHighlights } from './findHighlight';
import type { FindMatch, MatchList } from './matchList';
import { covers, visibleRange, withMargin, type DocRange } from './visibleRange';

/** What the highlights were last painted for. */
interface Painted {
  matches: MatchList;
  active: number;
  /** The part of the document painted; null for the whole of it. */
  near: DocRange | null;
}

/** The matches inside `near`, all of them for none. */
function matchesNear(matches: MatchList, near: DocRange | null): FindMatch[] {
  if (!near) return matches.slice(0, matches.length);
  const first = matches.firstEndingAfter(near.from);
  return matches.slice(first, Math.max(first, matches.firstStartingAt(near.to)));
}

// Up to this many matches, all are painted: few enough to cost little, and scrolling then needs no more.
const PAINT_ALL_UP_TO = 100;

/**
 * What to paint for the matches and the active one (wherever it is), or null when what is
 * painted already shows them. The part painted is kept while it covers what is shown.
 */
function nextPainting(editor: Editor, element: HTMLElement | null, matches: MatchList, activeIndex: number, last: Painted | null) {
  const active = Math.min(activeIndex, matches.length - 1);
  const shown = element && matches.length > PAINT_ALL_UP_TO ? visibleRange(editor.view, element) : null;
  const same = last?.matches === matches;
  let near: DocRange | null = null;
  if (shown) near = same && last.near && covers(last.near, shown) ? last.near : withMargin(shown, editor.state.doc.content.size);
  if (same && last.active === active && last.near === near) return null;
  // The same part of the same matches: only the active one changes.
  const kept = same && last.near === near;
  return { painted: { matches, active, near }, near: kept ? null : matchesNear(matches, near), active: matches.at(active) };
}

export function useFindHighlights(
  editor: Editor | null,
  container: RefObject<HTMLElement | null>,
  shown: boolean,
  matches: MatchList,
  activeIndex: number,
  /** Changes for each step that brings the active match into view. */
  reveal: number,
): void {
  const highlights = useRef<FindHighlights | null>(null);
  const painted = useRef<Painted | null>(null);
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const owned = new FindHighlights(editor.view, container.current);
    highlights.current = owned;
    return () => {
      owned.destroy();
      highlights.current = null;
      painted.current = null;
    };
  }, [editor, container]);

  useEffect(() => {
    const element = container.current;
    const target = highlights.current;
    if (!target || !editor || editor.isDestroyed) return;
    if (!shown || matches.length === 0 || !canPaintHighlights()) {
      painted.current = null;
      target.clear();
      return;
    }
    const paint = () => {
      const next = nextPainting(editor, element, matches, activeIndex, painted.current);
      if (!next) return;
      painted.current = next.painted;
      if (next.near) target.paintMatches(next.near);
      target.paintActive(next.active);
    };
    paint();
    if (!element) return;
    let frame = 0;
    const onMove = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        const near = painted.current?.near;
        if (editor.isDestroyed || !near) return;
        const range = visibleRange(editor.view, element);
        if (range && !covers(near, range)) paint();
      });
    };
    element.addEventListener('scroll', onMove, { passive: true });
    window.addEventListener('resize', onMove);
    return () => {
      cancelAnimationFrame(frame);
      element.removeEventListener('scroll', onMove);
      window.removeEventListener('resize', onMove);
    };
  }, [shown, matches, activeIndex, editor, container]);

  // After the painting above, in the same commit: the active match it drew is scrolled to.
  const active = useRef<FindMatch | null>(null);
  active.current = shown && matches.length > 0 ? matches.at(Math.min(activeIndex, matches.length - 1)) : null;
  useEffect(() => {
    if (reveal > 0 && active.current) highlights.current?.reveal(active.current);
  }, [reveal]);
}
