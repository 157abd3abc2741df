// A note's source works out which lines each block came from once the note is on screen, so that
// neither the opening nor the first save waits on it; closing the note first calls it off.
import { afterPaintWhenIdle } from '../idleCallback';
import type { NoteSource } from '../note/noteSource';

/** How long after the note is shown the outline waits, leaving the next frames to the page. */
const OUTLINE_DELAY_MS = 250;

/** Asks `source` to prepare its outline a moment after the next paint, when the page is idle; answers how to call it off. */
export function prepareWhenIdle(source: NoteSource): () => void {
  return afterPaintWhenIdle(() => source.prepare(), OUTLINE_DELAY_MS);
}
