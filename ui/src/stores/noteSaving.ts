// Saving the open note as the window does it: the note store saves and answers what became of
// the save; where another program's change put the user's version beside the note, or the note
// was written again after it was deleted outside, the user is told and the tree shown as it is.
import { titleFromPath } from '../note/frontmatter';
import { useNoteStore, type SaveOutcome } from './noteStore';
import { outsideChangeText } from './outsideChangeTexts';
import { useWorkspaceStore } from './workspaceStore';

export async function saveNote(workspacePath: string): Promise<SaveOutcome> {
  const outcome = await useNoteStore.getState().saveNote(workspacePath);
  // Followed where another program moved it: the index has it there, and so does the tree.
  if ((outcome.kind === 'saved' || outcome.kind === 'merged') && outcome.moved) void Promise.all([useWorkspaceStore.getState().loadFileTree(), useWorkspaceStore.getState().loadAllNotes()]);
  if (outcome.kind !== 'conflict' && outcome.kind !== 'unreadable' && outcome.kind !== 'again') return outcome;
  void useWorkspaceStore.getState().loadFileTree();
  const { language } = useWorkspaceStore.getState().settings;
  const note = titleFromPath(outcome.note);
  if (outcome.kind === 'again') window.alert(outsideChangeText(language, 'writtenAgain', { note }));
  else if (outcome.kind === 'conflict') window.alert(outsideChangeText(language, 'conflict', { note, copy: titleFromPath(outcome.copy) }));
  else window.alert(outsideChangeText(language, 'unreadable', { note, copy: titleFromPath(outcome.copy), error: outcome.error }));
  return outcome;
}
