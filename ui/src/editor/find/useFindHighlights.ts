// The highlights of the find bar: drawn for the matches in and near the shown part of the
// scroll area, and for the active match wherever it is; drawn again when scrolling goes beyond
// them. While the matches are few, or where nothing is laid out, every match is drawn.
import type { Editor } from '@tiptap/core';
import type { Transaction } from '@tiptap/pm/state';
import { useCallback, useEffect, useRef, type RefObject } from 'react';
import { findHighlightKey, highlightTransaction, type FindHighlightMeta } from './findHighlight';
import type { FindMatch } from './findMatches';
import type { MatchList } from './matchList';
import { covers, visibleRange, withMargin, type DocRange } from './visibleRange';

export function showHighlights(editor: Editor | null, matches: FindMatch[], activeIndex: number): void {
  if (!editor || editor.isDestroyed) return;
  // Nothing shown and nothing to show: no transaction at all.
  if (matches.length === 0 && findHighlightKey.getState(editor.state)?.find().length === 0) return;
  editor.view.dispatch(highlightTransaction(editor.state.tr, { matches, activeIndex }));
}

/** What the highlights were last drawn for. */
interface Drawn {
  matches: MatchList;
  active: number;
  /** The part of the document drawn; null for the whole of it. */
  near: DocRange | null;
}

/** The matches inside `near` (all of them for none), and the active one wherever it is. */
function metaFor(matches: MatchList, active: number, near: DocRange | null): FindHighlightMeta {
  if (!near) return { matches: matches.slice(0, matches.length), activeIndex: active };
  const first = matches.firstEndingAfter(near.from);
  const end = Math.max(first, matches.firstStartingAt(near.to));
  const drawn = matches.slice(first, end);
  if (active < first) drawn.unshift(matches.at(active));
  else if (active >= end) drawn.push(matches.at(active));
  return { matches: drawn, activeIndex: active < first ? 0 : active >= end ? drawn.length - 1 : active - first };
}

// Up to this many matches, all are drawn: so few highlights cost next to nothing wherever they are.
const DRAW_ALL_UP_TO = 100;

/**
 * The highlights as drawn for the matches and the active one, or null when those drawn already
 * do. The part drawn is kept while it covers what is shown: a step to the next match then
 * changes two highlights and nothing else.
 */
function nextDrawing(editor: Editor, element: HTMLElement | null, matches: MatchList, activeIndex: number, last: Drawn | null) {
  const active = Math.min(activeIndex, matches.length - 1);
  const shown = element && matches.length > DRAW_ALL_UP_TO ? visibleRange(editor.view, element) : null;
  const same = last?.matches === matches;
  let near: DocRange | null = null;
  if (shown) near = same && last.near && covers(last.near, shown) ? last.near : withMargin(shown, editor.state.doc.content.size);
  if (same && last.active === active && last.near === near) return null;
  return { drawn: { matches, active, near }, meta: metaFor(matches, active, near) };
}

export function useFindHighlights(
  editor: Editor | null,
  container: RefObject<HTMLElement | null>,
  shown: boolean,
  matches: MatchList,
  activeIndex: number,
) {
  const drawn = useRef<Drawn | null>(null);
  useEffect(() => {
    const element = container.current;
    if (!shown || !editor || editor.isDestroyed || matches.length === 0) {
      drawn.current = null;
      if (shown) showHighlights(editor, [], -1);
      return;
    }
    const draw = () => {
      const next = nextDrawing(editor, element, matches, activeIndex, drawn.current);
      if (!next) return;
      drawn.current = next.drawn;
      showHighlights(editor, next.meta.matches, next.meta.activeIndex);
    };
    draw();
    if (!element) return;
    let frame = 0;
    const onMove = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        const near = drawn.current?.near;
        if (editor.isDestroyed || !near) return;
        const range = visibleRange(editor.view, element);
        if (range && !covers(near, range)) draw();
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

  /** Carries the highlights for another active match in `tr`, so that one change draws both. */
  return useCallback(
    (tr: Transaction, index: number): Transaction => {
      if (!editor || editor.isDestroyed || matches.length === 0) return tr;
      const next = nextDrawing(editor, container.current, matches, index, drawn.current);
      if (!next) return tr;
      drawn.current = next.drawn;
      return tr.setMeta(findHighlightKey, next.meta);
    },
    [editor, container, matches],
  );
}
