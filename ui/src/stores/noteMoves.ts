// Where a note went that another program moved or renamed (itself, its case, or a folder above
// it): the note of the same id among the paths the watcher reported with the old one.
import { invokeCommand } from '../host';
import { parseNoteFile } from '../note/frontmatter';

// A report of a checkout can name thousands of notes: the likeliest are read first, and no more than these.
const MOST_READ = 200;

const nameOf = (path: string) => path.slice(path.lastIndexOf('/') + 1).toLowerCase();

/** The paths the note at `notePath` may have gone to, in `paths`, the likeliest first. */
export function moveCandidates(notePath: string, paths: readonly string[]): string[] {
  const candidates = new Set<string>();
  // A folder above the note that went, and the folders that came: the note below each of them.
  const gone = paths.filter((path) => notePath.startsWith(`${path}/`));
  for (const from of gone) {
    const rest = notePath.slice(from.length);
    for (const to of paths) if (to !== from && !to.toLowerCase().endsWith('.md')) candidates.add(to + rest);
  }
  const name = nameOf(notePath);
  const notes = paths.filter((path) => path !== notePath && path.toLowerCase().endsWith('.md'));
  for (const path of notes) if (nameOf(path) === name) candidates.add(path);
  for (const path of notes) candidates.add(path);
  candidates.delete(notePath);
  return [...candidates].slice(0, MOST_READ);
}

/** The path of the note whose id is `id` among the reported `paths` (null: none reported); null where none is. */
export async function findMovedNote(workspacePath: string, notePath: string, id: string, paths: readonly string[] | null): Promise<string | null> {
  if (!id || !paths) return null;
  for (const filePath of moveCandidates(notePath, paths)) {
    let raw: string;
    try {
      ({ raw } = await invokeCommand<{ raw: string }>('read_note', { workspacePath, filePath }));
    } catch {
      continue;
    }
    if (parseNoteFile(raw).frontmatter.id === id) return filePath;
  }
  return null;
}
