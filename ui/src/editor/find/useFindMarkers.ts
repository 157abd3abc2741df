// The match markers, placed a frame after the matches change and again on every resize.
// Scrolling moves nothing: they stand for the whole scroll content. Placing them reads the box of
// every block that holds a match; while the note is being typed into, that waits for a pause.
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { useEffect, useRef, useState, type RefObject } from 'react';
import { firstIndexWhere } from '../firstIndexWhere';
import { layoutMarkers, type FindMarker } from './markerLayout';
import type { MatchList } from './matchList';

const NONE: FindMarker[] = [];
// After the last edit, the markers wait this long to be placed again.
const TYPING_PAUSE_MS = 300;

export function useFindMarkers(editor: Editor | null, container: RefObject<HTMLElement | null>, open: boolean, matches: MatchList): FindMarker[] {
  const [markers, setMarkers] = useState<FindMarker[]>(NONE);
  // The document the markers shown were placed in.
  const placedIn = useRef<PmNode | null>(null);
  useEffect(() => {
    const element = container.current;
    if (!open || !editor || !element || matches.length === 0) {
      placedIn.current = null;
      setMarkers(NONE);
      return;
    }
    const compute = () => {
      if (editor.isDestroyed) return;
      placedIn.current = editor.state.doc;
      setMarkers(layoutMarkers(editor.view, element, matches));
    };
    const edited = placedIn.current !== null && placedIn.current !== editor.state.doc;
    const frame = edited ? 0 : requestAnimationFrame(compute);
    const timer = edited ? setTimeout(compute, TYPING_PAUSE_MS) : undefined;
    window.addEventListener('resize', compute);
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      window.removeEventListener('resize', compute);
    };
  }, [open, matches, editor, container]);
  return markers;
}

/** The index of the marker that holds match `index`, or -1. */
export function markerOf(markers: FindMarker[], index: number): number {
  const low = firstIndexWhere(markers.length, (i) => markers[i].end > index);
  return low < markers.length && markers[low].index <= index ? low : -1;
}
