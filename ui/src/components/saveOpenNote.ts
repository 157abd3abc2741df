import { useNoteStore } from '../stores/noteStore';
import { useWorkspaceStore } from '../stores/workspaceStore';

/**
 * Saves the open note when it has unsaved edits, reading the stores at this moment.
 * Answers whether nothing is left unsaved afterwards (the save store logs its own failure).
 */
export async function saveOpenNoteIfDirty(): Promise<boolean> {
  const { currentNote, isDirty, saveNote } = useNoteStore.getState();
  const { workspacePath } = useWorkspaceStore.getState();
  if (!currentNote || !isDirty) return true;
  if (!workspacePath) return false;
  await saveNote(workspacePath);
  const after = useNoteStore.getState();
  return !(after.isDirty && after.currentNote?.file_path === currentNote.file_path);
}
