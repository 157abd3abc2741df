// Names for new untitled notes. The notes folder may sit on a file system that does not tell
// letter case apart, and creating a note writes over an existing file, so names are compared
// without regard to case.
import type { NoteFile } from '../../stores/workspaceTypes';
import { entriesIn } from './treePaths';

/** The base name if it is free, else the base followed by " 2", " 3", ... */
export function uniqueName(base: string, taken: Iterable<string>): string {
  const used = new Set(Array.from(taken, (name) => name.toLowerCase()));
  if (!used.has(base.toLowerCase())) return base;
  for (let n = 2; ; n += 1) {
    const candidate = `${base} ${n}`;
    if (!used.has(candidate.toLowerCase())) return candidate;
  }
}

/** The names of all notes of the tree, in every folder. */
export function allNoteNames(tree: NoteFile[]): string[] {
  const names: string[] = [];
  const walk = (entries: NoteFile[]) => {
    for (const entry of entries) {
      if (entry.is_dir) walk(entry.children ?? []);
      else names.push(entry.name);
    }
  };
  walk(tree);
  return names;
}

/** The names of the notes directly in a folder (not in its sub-folders). */
export function noteNamesIn(tree: NoteFile[], folderPath: string): string[] {
  return entriesIn(tree, folderPath)
    .filter((entry) => !entry.is_dir)
    .map((entry) => entry.name);
}
