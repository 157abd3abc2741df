// Saving the open note: a pause after the last change, and Ctrl+S (Cmd+S).
import { useEffect } from 'react';
import { useNoteStore } from '../stores/noteStore';
import { saveNote } from '../stores/noteSaving';
import { useWorkspaceStore } from '../stores/workspaceStore';

/** Seconds to wait after the last change: at least 10; 0, no setting or no number means 30. */
export function autosaveDelaySeconds(interval: unknown): number {
  const seconds = typeof interval === 'string' && interval.trim() === '' ? NaN : Number(interval ?? NaN);
  return Math.max(10, Number.isFinite(seconds) && seconds !== 0 ? seconds : 30);
}

export function useAutosave(): void {
  const workspacePath = useWorkspaceStore((s) => s.workspacePath);
  const interval = useWorkspaceStore((s) => s.settings.autoSaveInterval);
  const currentNote = useNoteStore((s) => s.currentNote);

  useEffect(() => {
    if (!workspacePath || !currentNote) return;
    const delayMs = autosaveDelaySeconds(interval) * 1000;
    const save = () => {
      const notes = useNoteStore.getState();
      if (notes.isDirty) void saveNote(workspacePath);
    };
    let timer = setTimeout(save, delayMs);
    // Every edit starts the wait again, without a render per key.
    const unsubscribe = useNoteStore.subscribe((state, previous) => {
      if (state.changeCount === previous.changeCount) return;
      clearTimeout(timer);
      timer = setTimeout(save, delayMs);
    });
    return () => {
      clearTimeout(timer);
      unsubscribe();
    };
  }, [workspacePath, currentNote, interval]);
}

/** Ctrl+S saves, also with nothing changed. Only a lower-case "s": Ctrl+Shift+S is strike. */
export function useSaveShortcut(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 's' || !(event.ctrlKey || event.metaKey)) return;
      event.preventDefault();
      const workspacePath = useWorkspaceStore.getState().workspacePath;
      const notes = useNoteStore.getState();
      if (workspacePath && notes.currentNote) void saveNote(workspacePath);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}
