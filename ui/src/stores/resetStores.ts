import { useNoteStore } from './noteStore';
import { useUiStore } from './uiStore';
import { useWorkspaceStore } from './workspaceStore';

/** Puts the three stores back to their initial state (between unit tests). */
export function resetStores(): void {
  useWorkspaceStore.setState(useWorkspaceStore.getInitialState(), true);
  useNoteStore.setState(useNoteStore.getInitialState(), true);
  useUiStore.setState(useUiStore.getInitialState(), true);
}
