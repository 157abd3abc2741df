import type { NoteFile } from '../../stores/workspaceTypes';

export interface TreeRow {
  entry: NoteFile;
  depth: number;
}

/** The rows the tree shows, top to bottom: every entry whose folders above it are all open. */
export function visibleRows(tree: readonly NoteFile[], expandedPaths: ReadonlySet<string>): TreeRow[] {
  const rows: TreeRow[] = [];
  const walk = (entries: readonly NoteFile[], depth: number) => {
    for (const entry of entries) {
      rows.push({ entry, depth });
      if (entry.is_dir && expandedPaths.has(entry.path)) walk(entry.children ?? [], depth + 1);
    }
  };
  walk(tree, 0);
  return rows;
}
