// The window follows the notes folder: the host tells the page what another program changed
// there (a pull, a synced folder, another editor), and the tree and the open note are shown as
// they now are. Where the folder cannot be watched, the page says so once and looks again
// whenever its window is focused (and the note store before every save).
import { useEffect } from 'react';
import type { OpenedNoteFile } from '../stores/openedNoteFile';
import { useNoteStore } from '../stores/noteStore';
import { outsideChangeText } from '../stores/outsideChangeTexts';
import { recentPaths, reportArrived } from '../stores/outsideReports';
import { useWorkspaceStore } from '../stores/workspaceStore';

export const NOTES_CHANGED = 'vardik:notes-changed';
export const NOTES_WATCH_FAILED = 'vardik:notes-watch-failed';

/** Whether a change at `path` can have changed the note at `notePath`: the note itself, or a folder holding it. */
function touches(path: string, notePath: string): boolean {
  return path === notePath || notePath.startsWith(`${path}/`);
}

/**
 * How long the open note whose file went away stays shown: another editor's save that renames
 * the note aside and writes it anew, or a sync client, brings it back within this.
 */
export const GONE_GRACE_MS = 3000;

let graceTimer: ReturnType<typeof setTimeout> | undefined;

/** Closes the note of `file` once the grace is over, unless its file is back or it was followed elsewhere. */
function closeIfStillGone(file: OpenedNoteFile): void {
  clearTimeout(graceTimer);
  graceTimer = setTimeout(() => {
    const { workspacePath, refreshFileTree } = useWorkspaceStore.getState();
    const notes = useNoteStore.getState();
    if (!workspacePath || notes.noteFile !== file) return;
    void notes.checkOpenNote(workspacePath, { reported: recentPaths(), closeGone: file }).then((found) => {
      if (found === 'gone' || found === 'moved' || found === 'changed') void refreshFileTree();
    });
  }, GONE_GRACE_MS);
}

/**
 * The tree is loaded again for a change to anything but the open note; a change to that one is
 * the page's own save as often as not, which would move the note in the tree (it is ordered by
 * the time of the last change) with nothing changed: the tree follows only a change made outside.
 */
export function followNotes(paths: readonly string[] | null): void {
  const { workspacePath, refreshFileTree, loadAllNotes } = useWorkspaceStore.getState();
  if (!workspacePath) return;
  const notes = useNoteStore.getState();
  const open = notes.currentNote?.file_path;
  const file = notes.noteFile;
  const others = paths === null || paths.some((path) => path !== open);
  if (others) void refreshFileTree();
  if (!open || !(paths === null || paths.some((path) => touches(path, open)))) return;
  void notes.checkOpenNote(workspacePath, { reported: paths }).then((found) => {
    if (found === 'missing' && file) closeIfStillGone(file);
    // The index has the note at its new path: the program's own next move finds it there.
    if (found === 'moved') void loadAllNotes();
    if (!others && (found === 'changed' || found === 'gone' || found === 'moved')) void refreshFileTree();
  });
}

const pathList = (value: unknown): string[] | null => (Array.isArray(value) ? value.filter((p): p is string => typeof p === 'string') : null);

export function useNotesFollow(): void {
  useEffect(() => {
    let unwatched = false;
    let stopWaiting = () => {};
    const onChanged = (event: Event) => {
      const detail = (event as CustomEvent<{ paths?: unknown; writing?: unknown }>).detail;
      const paths = pathList(detail?.paths);
      reportArrived(paths, pathList(detail?.writing) ?? []);
      followNotes(paths);
    };
    const onFailed = (event: Event) => {
      if (unwatched) return;
      unwatched = true;
      const error = String((event as CustomEvent<{ error?: unknown }>).detail?.error ?? '');
      const tell = () => window.alert(outsideChangeText(useWorkspaceStore.getState().settings.language, 'notFollowed', { error }));
      // The host tells it as it opens the workspace, which may be before the page has taken the
      // workspace's settings: it is said in their language once they are there.
      if (useWorkspaceStore.getState().workspacePath) return tell();
      stopWaiting = useWorkspaceStore.subscribe((state) => {
        if (!state.workspacePath) return;
        stopWaiting();
        tell();
      });
    };
    const onFocus = () => {
      if (unwatched) followNotes(null);
    };
    window.addEventListener(NOTES_CHANGED, onChanged);
    window.addEventListener(NOTES_WATCH_FAILED, onFailed);
    window.addEventListener('focus', onFocus);
    return () => {
      stopWaiting();
      clearTimeout(graceTimer);
      window.removeEventListener(NOTES_CHANGED, onChanged);
      window.removeEventListener(NOTES_WATCH_FAILED, onFailed);
      window.removeEventListener('focus', onFocus);
    };
  }, []);
}
