// Ticking notes for batch deletion.

export interface Selection {
  selectedPaths: ReadonlySet<string>;
  lastSelectedPath: string | null;
}

export const emptySelection: Selection = { selectedPaths: new Set(), lastSelectedPath: null };

export function toggleSelect(selection: Selection, path: string): Selection {
  const selectedPaths = new Set(selection.selectedPaths);
  if (selectedPaths.has(path)) selectedPaths.delete(path);
  else selectedPaths.add(path);
  return { selectedPaths, lastSelectedPath: path };
}

/**
 * Shift-click: ticks every note from the last toggled one to the clicked one in the depth-first
 * note list, both ends included, and unticks nothing. Without a usable start it toggles.
 */
export function shiftSelect(selection: Selection, path: string, notesInOrder: readonly string[]): Selection {
  const from = selection.lastSelectedPath === null ? -1 : notesInOrder.indexOf(selection.lastSelectedPath);
  const to = notesInOrder.indexOf(path);
  if (from < 0 || to < 0) return toggleSelect(selection, path);
  const selectedPaths = new Set(selection.selectedPaths);
  for (let i = Math.min(from, to); i <= Math.max(from, to); i += 1) selectedPaths.add(notesInOrder[i]);
  return { selectedPaths, lastSelectedPath: selection.lastSelectedPath };
}

/** "99+" past 99. */
export function selectionCountText(count: number): string {
  return count > 99 ? '99+' : String(count);
}
