// The match markers, placed a frame after the matches change and again on every resize.
// Scrolling moves nothing: they stand for the whole scroll content.
import type { Editor } from '@tiptap/core';
import { useEffect, useState, type RefObject } from 'react';
import { firstIndexWhere } from '../firstIndexWhere';
import { layoutMarkers, type FindMarker } from './markerLayout';
import type { MatchList } from './matchList';

const NONE: FindMarker[] = [];

export function useFindMarkers(editor: Editor | null, container: RefObject<HTMLElement | null>, open: boolean, matches: MatchList): FindMarker[] {
  const [markers, setMarkers] = useState<FindMarker[]>(NONE);
  useEffect(() => {
    const element = container.current;
    if (!open || !editor || !element || matches.length === 0) {
      setMarkers(NONE);
      return;
    }
    const compute = () => {
      if (!editor.isDestroyed) setMarkers(layoutMarkers(editor.view, element, matches));
    };
    const frame = requestAnimationFrame(compute);
    window.addEventListener('resize', compute);
    return () => {
      cancelAnimationFrame(frame);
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
