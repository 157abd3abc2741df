// An in-memory notes folder behind the fake host, for the component tests: the workspace
// commands change it the way the native side changes the disk.
import { extensionCommands } from '../host';
import { installFakeHost, savingInto, type FakeHandler, type FakeHost } from '../host/fakeHost';
import type { NoteFile, NoteMetadata } from '../stores/workspaceTypes';

export const W = '/home/u/vardik-workspace';

export interface FakeWorkspace {
  host: FakeHost;
  /** Note paths to file texts. */
  files: Map<string, string>;
  folders: Set<string>;
  index: NoteMetadata[];
  paths(): string[];
  /** What get_file_tree answers now. */
  tree(): NoteFile[];
}

function buildTree(files: Iterable<string>, folders: Iterable<string>): NoteFile[] {
  const root: NoteFile[] = [];
  const byPath = new Map<string, NoteFile>();
  const ensureFolder = (path: string): NoteFile[] => {
    if (path === '') return root;
    const existing = byPath.get(path);
    if (existing) return existing.children;
    const slash = path.lastIndexOf('/');
    const node: NoteFile = { path, name: path.slice(slash + 1), is_dir: true, children: [] };
    byPath.set(path, node);
    ensureFolder(slash < 0 ? '' : path.slice(0, slash)).push(node);
    return node.children;
  };
  for (const folder of [...folders].sort()) ensureFolder(folder);
  for (const file of [...files].sort()) {
    const slash = file.lastIndexOf('/');
    ensureFolder(slash < 0 ? '' : file.slice(0, slash)).push({
      path: file,
      name: file.slice(slash + 1).replace(/\.md$/, ''),
      is_dir: false,
      children: [],
    });
  }
  const sortLevel = (entries: NoteFile[]) => {
    entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    for (const entry of entries) sortLevel(entry.children);
  };
  sortLevel(root);
  return root;
}

export function noteText(title: string): string {
  return `---\nid: ${title}\ntitle: ${title}\nverified: false\nfavorite: false\ncreated: 2026-03-01T08:05:09.042Z\nupdated: 2026-03-01T08:05:09.042Z\n---\nbody of ${title}\n`;
}

export function installFakeWorkspace(notePaths: string[], extra: Record<string, FakeHandler> = {}): FakeWorkspace {
  const files = new Map(notePaths.map((path) => [path, noteText(path)]));
  const folders = new Set<string>();
  const index: NoteMetadata[] = [];
  const missing = () => 'No such file or directory (os error 2)';
  const movePrefix = (oldPath: string, newPath: string) => {
    const under = (p: string) => p === oldPath || p.startsWith(`${oldPath}/`);
    const moved = (p: string) => newPath + p.slice(oldPath.length);
    for (const [path, text] of [...files]) if (under(path)) (files.delete(path), files.set(moved(path), text));
    for (const path of [...folders]) if (under(path)) (folders.delete(path), folders.add(moved(path)));
  };
  const removePrefix = (target: string) => {
    for (const path of [...files.keys()]) if (path === target || path.startsWith(`${target}/`)) files.delete(path);
    for (const path of [...folders]) if (path === target || path.startsWith(`${target}/`)) folders.delete(path);
  };
  const tree = () => buildTree(files.keys(), folders);
  const host = installFakeHost({
    get_file_tree: tree,
    get_all_notes: () => index,
    get_recent_notes: () => index.slice(0, 10),
    read_note: ({ filePath }) => {
      const raw = files.get(filePath as string);
      if (raw === undefined) throw missing();
      return { frontmatter: '', content: '', raw };
    },
    save_note: savingInto((path) => files.get(path), (path, text) => void files.set(path, text)),
    create_note: ({ filePath, initialContent }) => void files.set(filePath as string, initialContent as string),
    add_note_to_db: ({ meta }) => void index.push(meta as NoteMetadata),
    update_note_in_db: ({ meta }) => {
      const record = meta as NoteMetadata;
      const at = index.findIndex((r) => r.id === record.id);
      if (at >= 0) index[at] = record;
    },
    create_folder: ({ folderPath }) => void folders.add(folderPath as string),
    rename_note: ({ oldPath, newPath }) => {
      const old = oldPath as string;
      if (!files.has(old) && !folders.has(old) && ![...files.keys()].some((p) => p.startsWith(`${old}/`))) throw missing();
      movePrefix(old, newPath as string);
    },
    delete_note: ({ filePath }) => removePrefix(filePath as string),
    delete_notes_batch: ({ filePaths }) => {
      const failed = (filePaths as string[]).filter((p) => !files.has(p));
      for (const path of filePaths as string[]) files.delete(path);
      return { success_count: (filePaths as string[]).length - failed.length, failed_paths: failed };
    },
    open_path: () => null,
    open_path_with_selection: () => null,
    close_window: () => null,
    [extensionCommands.dialogConfirm]: () => false,
    ...extra,
  });
  return { host, files, folders, index, paths: () => [...files.keys()].sort(), tree };
}
