import { useNoteStore } from '../stores/noteStore';
import { saveNote } from '../stores/noteSaving';
import { useWorkspaceStore } from '../stores/workspaceStore';

/**
 * Saves the open note when it has unsaved edits, reading the stores at this moment.
 * Answers whether nothing is left unsaved afterwards (the save store logs its own failure).
 */
export async function saveOpenNoteIfDirty(): Promise<boolean> {
  const { workspacePath } = useWorkspaceStore.getState();
  for (;;) {
    const { currentNote, isDirty, changeCount } = useNoteStore.getState();
    if (!currentNote || !isDirty) return true;
    if (!workspacePath) return false;
    const outcome = await saveNote(workspacePath);
    const after = useNoteStore.getState();
    if (!(after.isDirty && after.currentNote?.file_path === currentNote.file_path)) return true;
    // Still unsaved only because the user typed while it was written: the next save takes that too.
    const wrote = outcome.kind === 'saved' || outcome.kind === 'merged' || outcome.kind === 'again';
    if (!wrote || after.changeCount === changeCount) return false;
  }
}

const keptOpenText: Record<string, string> = {
  en: 'The open note could not be saved. It stays open so that its changes are not lost.',
  zh: '当前笔记无法保存。它保持打开，以免丢失更改。',
};

/**
 * Before another note replaces the open one: saves its edits, or, when that fails, tells the user
 * and answers false so that the caller leaves the note open.
 */
export async function saveBeforeLeavingNote(): Promise<boolean> {
  if (await saveOpenNoteIfDirty()) return true;
  const language = useWorkspaceStore.getState().settings.language;
  window.alert(keptOpenText[language] ?? keptOpenText.en);
  return false;
}
