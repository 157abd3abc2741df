// Closing the window without losing edits: the open note is saved first, and when that save
// fails the user decides whether to close anyway.
import { confirmDialog, invokeCommand } from '../host';
import { useNoteStore } from '../stores/noteStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { saveOpenNoteIfDirty } from './saveOpenNote';

/** The window event by which the host hands the page a close asked for by the window manager. */
export const CLOSE_REQUESTED = 'vardik:close-requested';

const closeAnywayText: Record<string, string> = {
  en: 'The open note could not be saved. Close anyway and lose its unsaved changes?',
  zh: '当前笔记无法保存。仍要关闭并丢失未保存的更改吗？',
};

let closing = false;

export function hasUnsavedNote(): boolean {
  const { currentNote, isDirty } = useNoteStore.getState();
  return currentNote !== null && isDirty;
}

export async function closeWindowSafely(): Promise<void> {
  if (closing) return;
  closing = true;
  try {
    if (!(await saveOpenNoteIfDirty())) {
      const language = useWorkspaceStore.getState().settings.language;
      let closeAnyway = false;
      try {
        closeAnyway = await confirmDialog(closeAnywayText[language] ?? closeAnywayText.en, { title: 'Vardik' });
      } catch (error) {
        console.error('[TitleBar] close failed:', error);
      }
      if (!closeAnyway) return;
    }
    await invokeCommand('close_window');
  } catch (error) {
    console.error('[TitleBar] close failed:', error);
  } finally {
    closing = false;
  }
}

/** Keeps the window while an unsaved note is open and closes it the safe way instead. */
export function onCloseRequested(event: Event): void {
  if (!hasUnsavedNote()) return;
  event.preventDefault();
  void closeWindowSafely();
}
