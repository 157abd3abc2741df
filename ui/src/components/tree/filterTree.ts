import type { NoteFile } from '../../stores/workspaceTypes';

/**
 * The tree as the search text shows it: notes whose name holds the text, and folders that hold
 * such a note or match by name themselves (with only their matching children). Names only.
 */
export function filterTree(tree: NoteFile[], query: string): NoteFile[] {
  const needle = query.trim().toLowerCase();
  return needle === '' ? tree : filterEntries(tree, needle);
}

function filterEntries(entries: NoteFile[], needle: string): NoteFile[] {
  const kept: NoteFile[] = [];
  for (const entry of entries) {
    const matches = entry.name.toLowerCase().includes(needle);
    if (!entry.is_dir) {
      if (matches) kept.push(entry);
      continue;
    }
    const children = filterEntries(entry.children ?? [], needle);
    if (matches || children.length > 0) kept.push({ ...entry, children });
  }
  return kept;
}
