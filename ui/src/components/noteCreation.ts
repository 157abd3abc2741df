// Creating untitled notes from the toolbar and from a folder's menu. Creations run one after
// another: each picks its name from the tree reloaded by the one before, because creating a
// note writes over a file of the same name.
import { translate } from '../i18n/translate';
import { useNoteStore } from '../stores/noteStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { alertFailure } from './failureAlert';
import { saveBeforeLeavingNote } from './saveOpenNote';
import { allNoteNames, noteNamesIn, uniqueName } from './tree/noteNaming';

let queue: Promise<unknown> = Promise.resolve();

function serialized<T>(task: () => Promise<T>): Promise<T> {
  const run = queue.then(task, task);
  queue = run.catch(() => {});
  return run;
}

function untitledBase(): string {
  return translate(useWorkspaceStore.getState().settings.language, 'untitled');
}

/** The toolbar's New: a note at the top level, named uniquely across the whole tree. */
export function createUntitledNote(): Promise<void> {
  return serialized(async () => {
    const workspacePath = useWorkspaceStore.getState().workspacePath;
    if (!workspacePath) return;
    if (!(await saveBeforeLeavingNote())) return;
    const title = uniqueName(untitledBase(), allNoteNames(useWorkspaceStore.getState().fileTree));
    const failure = await useNoteStore.getState().createNewNote(workspacePath, `${title}.md`, title);
    if (failure !== undefined) alertFailure('Failed to create note:', failure);
    // Also after a failure: a file made before the indexing failed shows in the tree.
    const { loadFileTree, loadAllNotes, loadRecentNotes } = useWorkspaceStore.getState();
    await loadFileTree();
    await loadAllNotes();
    await loadRecentNotes(10);
  });
}

/** A folder's "New note here": named uniquely among the notes directly in the folder. */
export function createUntitledNoteIn(folderPath: string, beforeCreate: () => void = () => {}): Promise<void> {
  return serialized(async () => {
    const workspacePath = useWorkspaceStore.getState().workspacePath;
    if (!workspacePath) return;
    if (!(await saveBeforeLeavingNote())) return;
    const title = uniqueName(untitledBase(), noteNamesIn(useWorkspaceStore.getState().fileTree, folderPath));
    const notePath = `${folderPath}/${title}.md`;
    beforeCreate();
    const failure = await useNoteStore.getState().createNewNote(workspacePath, notePath, title);
    if (failure !== undefined) alertFailure('Failed to create note:', failure);
    const { loadFileTree, loadAllNotes, loadRecentNotes } = useWorkspaceStore.getState();
    await Promise.all([loadFileTree(), loadAllNotes(), loadRecentNotes(10)]);
    // A note that was not made (or not indexed) is not opened.
    if (failure !== undefined) return;
    // Reading the note again would make a second editor and drop what was typed meanwhile;
    // it is needed only when the creation did not leave the note open.
    if (useNoteStore.getState().currentNote?.file_path !== notePath) {
      const openFailure = await useNoteStore.getState().openNote(notePath, workspacePath);
      if (openFailure !== undefined) alertFailure('Failed to open note:', openFailure);
    }
  });
}
