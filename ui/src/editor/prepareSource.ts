// A note's source works out which lines each block came from once the note is on screen, so that
// neither the opening nor the first save waits on it, and its file reads the base of a join the
// same way; closing the note first calls both off.
import { afterPaintWhenIdle } from '../idleCallback';
import type { NoteSource } from '../note/noteSource';
import type { OpenedNoteFile } from '../stores/openedNoteFile';

/** How long after the note is shown the outline waits, leaving the next frames to the page. */
const OUTLINE_DELAY_MS = 250;

/** Asks `source` to prepare its outline a moment after the next paint, when the page is idle; answers how to call it off. */
export function prepareWhenIdle(source: NoteSource): () => void {
  return afterPaintWhenIdle(() => source.prepare(), OUTLINE_DELAY_MS);
}

// After an opening, beyond the outline's own wait: the two are not read in one idle task.
const JOIN_DELAY_MS = 500;

/**
 * Asks `file` to read the base of a join once the note is on screen and the page idle, and
 * again after each write when next idle, in the pause the save came in (half a second later the
 * user may be typing again); answers how to call it off.
 */
export function prepareJoinWhenIdle(file: OpenedNoteFile): () => void {
  let stop = afterPaintWhenIdle(() => file.prepareJoin(), JOIN_DELAY_MS);
  const stopListening = file.onWritten(() => {
    stop();
    if (typeof requestIdleCallback !== 'function') return;
    const idle = requestIdleCallback(() => file.prepareJoin());
    stop = () => cancelIdleCallback(idle);
  });
  return () => {
    stop();
    stopListening();
  };
}
