// Walks over the note tree: the lists and look-ups the sidebar's operations need.
import type { NoteFile } from '../../stores/workspaceTypes';

/** Every note path, depth first in the order given (a folder's entries where it stands). */
export function notePathsDepthFirst(tree: NoteFile[]): string[] {
  const paths: string[] = [];
  const walk = (entries: NoteFile[]) => {
    for (const entry of entries) {
      if (entry.is_dir) walk(entry.children ?? []);
      else paths.push(entry.path);
    }
  };
  walk(tree);
  return paths;
}

export interface FolderLine {
  path: string;
  name: string;
  depth: number;
}

/** Every folder, parents before children, with its depth (0 at the top level). */
export function foldersDepthFirst(tree: NoteFile[]): FolderLine[] {
  const folders: FolderLine[] = [];
  const walk = (entries: NoteFile[], depth: number) => {
    for (const entry of entries) {
      if (!entry.is_dir) continue;
      folders.push({ path: entry.path, name: entry.name, depth });
      walk(entry.children ?? [], depth + 1);
    }
  };
  walk(tree, 0);
  return folders;
}

export function findEntry(tree: NoteFile[], path: string): NoteFile | null {
  for (const entry of tree) {
    if (entry.path === path) return entry;
    if (entry.is_dir && path.startsWith(`${entry.path}/`)) {
      const found = findEntry(entry.children ?? [], path);
      if (found) return found;
    }
  }
  return null;
}

/** The entries directly inside a folder; the empty path is the top level. */
export function entriesIn(tree: NoteFile[], folderPath: string): NoteFile[] {
  if (folderPath === '') return tree;
  const folder = findEntry(tree, folderPath);
  return folder?.is_dir ? (folder.children ?? []) : [];
}

/** The part before the last "/", or the empty string at the top level. */
export function parentPath(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash < 0 ? '' : path.slice(0, slash);
}

export function lastPart(path: string): string {
  return path.slice(path.lastIndexOf('/') + 1);
}

/** "a/b/c" -> ["a", "a/b", "a/b/c"]; nothing for the top level. */
export function folderAndAncestors(folderPath: string): string[] {
  if (folderPath === '') return [];
  const parts = folderPath.split('/');
  return parts.map((_, i) => parts.slice(0, i + 1).join('/'));
}

export function withoutMdExtension(name: string): string {
  return name.replace(/\.md$/i, '');
}
