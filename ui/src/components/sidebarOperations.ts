// What the sidebar's rows, menus and dialogs do to notes and folders. Every change to files
// goes through the stores; only showing an item in the file manager calls a command itself.
import { invokeCommand } from '../host';
import { translate } from '../i18n/translate';
import { useNoteStore } from '../stores/noteStore';
import { saveNote } from '../stores/noteSaving';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { alertFailure, reportFailure } from './failureAlert';
import { saveBeforeLeavingNote } from './saveOpenNote';
import { sanitizeEntryName } from './tree/sanitizeEntryName';
import { entriesIn, findEntry, lastPart, notePathsDepthFirst, parentPath, withoutMdExtension } from './tree/treePaths';

function alertText(key: string, params: Record<string, string>): void {
  window.alert(translate(useWorkspaceStore.getState().settings.language, key, params));
}

/** Another note directly in the folder already has this file name, letter case ignored. */
function clashesInFolder(folderPath: string, fileName: string, except: string): boolean {
  const wanted = fileName.toLowerCase();
  return entriesIn(useWorkspaceStore.getState().fileTree, folderPath).some(
    (entry) => !entry.is_dir && entry.path !== except && lastPart(entry.path).toLowerCase() === wanted,
  );
}

export async function openNoteFromTree(notePath: string): Promise<void> {
  const workspacePath = useWorkspaceStore.getState().workspacePath;
  if (!workspacePath) return;
  if (!(await saveBeforeLeavingNote())) return;
  const failure = await useNoteStore.getState().openNote(notePath, workspacePath);
  if (failure !== undefined) alertFailure('Failed to open note:', failure);
}

export async function createCategory(typed: string): Promise<void> {
  const name = sanitizeEntryName(typed);
  if (name === '') return;
  const made = await useWorkspaceStore.getState().createFolder(name);
  if (!made.ok) alertFailure('Failed to create folder:', made.error);
}

/**
 * Commits an in-place rename. Answers once the rename is decided: the command itself runs on
 * without being awaited (the store moves the open note along with a rename that was made).
 */
export function commitRename(path: string, typed: string): void {
  const { workspacePath, fileTree, renameNote } = useWorkspaceStore.getState();
  if (!workspacePath || typed.trim() === '') return;
  const entry = findEntry(fileTree, path);
  if (!entry) return;
  const name = sanitizeEntryName(typed);
  if (name === '') return;
  const folder = parentPath(entry.path);
  const base = entry.is_dir ? name : withoutMdExtension(name);
  const fileName = entry.is_dir ? name : `${base}.md`;
  const newPath = folder === '' ? fileName : `${folder}/${fileName}`;
  if (newPath === entry.path) return;
  if (!entry.is_dir && clashesInFolder(parentPath(newPath), lastPart(newPath), entry.path)) {
    alertText('noteAlreadyExistsInTarget', { name });
    return;
  }
  void renameNote(entry.path, newPath).then((renamed) => {
    if (!renamed.ok) reportFailure('Failed to rename:', renamed.error);
  });
}

export type MoveOutcome = 'close' | 'keep-open';

/** Moves a note into a folder ("" is the top level); answers whether the dialog may close. */
export async function moveNoteTo(
  notePath: string,
  destination: string,
  onMoved: (destination: string) => void,
): Promise<MoveOutcome> {
  const workspacePath = useWorkspaceStore.getState().workspacePath;
  if (!workspacePath) return 'keep-open';
  const fileName = lastPart(notePath);
  if (fileName === '') return 'close';
  const target = destination === '' ? fileName : `${destination}/${fileName}`;
  if (target === notePath) return 'close';
  if (clashesInFolder(destination, fileName, notePath)) {
    alertText('noteAlreadyExistsInTarget', { name: withoutMdExtension(fileName) });
    return 'keep-open';
  }
  const { currentNote, isDirty } = useNoteStore.getState();
  if (currentNote?.file_path === notePath && isDirty) await saveNote(workspacePath);
  // The store logs the reason of a refused move; the user learns which note stayed.
  if (!(await useWorkspaceStore.getState().moveNote(notePath, target)).ok) {
    alertFailure('Failed to move note:', notePath);
    return 'close';
  }
  onMoved(destination);
  return 'close';
}

function affects(openPath: string | undefined, path: string, isDir: boolean): boolean {
  if (openPath === undefined) return false;
  return openPath === path || (isDir && openPath.startsWith(`${path}/`));
}

/**
 * After the open note was deleted: the first indexed note whose file is still in the tree.
 * The index keeps records of deleted files, so its first record may be the deleted note.
 */
async function openFirstRemainingNote(workspacePath: string): Promise<void> {
  const { allNotes, fileTree } = useWorkspaceStore.getState();
  const present = new Set(notePathsDepthFirst(fileTree));
  const first = allNotes.find((record) => present.has(record.file_path));
  if (first) await useNoteStore.getState().openNote(first.file_path, workspacePath);
}

/** Deletes one note or a folder with all it holds; `onDeleted` runs before another note opens. */
export async function deleteItem(path: string, isDir: boolean, onDeleted: () => void): Promise<void> {
  const workspacePath = useWorkspaceStore.getState().workspacePath;
  if (!workspacePath) return;
  const wasOpen = affects(useNoteStore.getState().currentNote?.file_path, path, isDir);
  const deleted = await useWorkspaceStore.getState().deleteNote(path);
  onDeleted();
  if (!deleted.ok) {
    alertFailure('Failed to delete note:', deleted.error);
    return;
  }
  if (!wasOpen) return;
  useNoteStore.getState().clearCurrentNote();
  await openFirstRemainingNote(workspacePath);
}

/** Deletes the ticked notes; `onDeleted` runs before another note opens. */
export async function deleteTicked(paths: string[], onDeleted: () => void): Promise<void> {
  const workspacePath = useWorkspaceStore.getState().workspacePath;
  if (!workspacePath || paths.length === 0) return;
  const openPath = useNoteStore.getState().currentNote?.file_path;
  const deleted = await useWorkspaceStore.getState().deleteNotesBatch(paths);
  onDeleted();
  const failedPaths = deleted.ok ? [] : deleted.failedPaths;
  if (!deleted.ok) {
    console.error('Failed to delete:', failedPaths, 'success:', deleted.successCount);
    alertFailure('Failed to delete:', failedPaths.join(', '));
  }
  // Only a note that is gone is closed; one whose deletion failed stays open with its edits.
  const wasDeleted = openPath !== undefined && paths.includes(openPath) && !failedPaths.includes(openPath);
  if (!wasDeleted) return;
  useNoteStore.getState().clearCurrentNote();
  await openFirstRemainingNote(workspacePath);
}

export async function revealInFileManager(path: string, isDir: boolean): Promise<void> {
  const workspacePath = useWorkspaceStore.getState().workspacePath;
  if (!workspacePath) return;
  const fullPath = `${workspacePath}/notes/${path}`;
  try {
    await invokeCommand(isDir ? 'open_path' : 'open_path_with_selection', { path: fullPath });
  } catch (error) {
    console.error(isDir ? 'Failed to open folder:' : 'Failed to reveal file:', error);
  }
}
