// What a save does when another program changed the open note's file since the page last read
// or wrote it: both versions joined block by block where they changed different blocks, else the
// user's version written beside the file under a name of its own.
import { mergeBodies } from '../note/blockMerge';
import { noteFileParts, parseFrontmatter, serializeFrontmatter, updateBlockLines, composeNoteFile, withBlockValue, type Frontmatter } from '../note/frontmatter';

/** What `save_note` answers when the file no longer holds the text whose digest the save sent. */
export const NOTE_CHANGED_ON_DISK = 'The note was changed on disk since it was last read';

/**
 * The file with the user's edits (`ours`, made from `base`) and the other program's (`theirs`),
 * or null where both changed one block. The front matter is the other program's where it
 * changed it, with the save's own changes (`updated`, a new title) written in place.
 */
export function mergeNoteFiles(base: string, ours: string, theirs: string, written: Frontmatter, renamed: boolean): string | null {
  const [b, o, t] = [base, ours, theirs].map(noteFileParts);
  const body = mergeBodies(b?.body ?? base, o?.body ?? ours, t?.body ?? theirs);
  if (body === null) return null;
  if (!t) return o ? composeNoteFile(o, o.blockLines, body) : body;
  if (b && b.blockLines.join('\n') === t.blockLines.join('\n') && o) return composeNoteFile(o, o.blockLines, body);
  const theirTitle = parseFrontmatter(t.blockLines.join('\n')).title;
  const lines = updateBlockLines(t.blockLines, { ...written, title: renamed ? written.title : theirTitle });
  return composeNoteFile(t, lines, body);
}

/** "ops/deploy.md" at 2026-12-17 09:05:03 local time -> "ops/deploy (conflict 2026-12-17 09-05-03).md". */
export function conflictPath(filePath: string, when: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  const stamp = `${when.getFullYear()}-${two(when.getMonth() + 1)}-${two(when.getDate())} ${two(when.getHours())}-${two(when.getMinutes())}-${two(when.getSeconds())}`;
  const at = filePath.toLowerCase().endsWith('.md') ? filePath.length - 3 : filePath.length;
  return `${filePath.slice(0, at)} (conflict ${stamp})${filePath.slice(at) || '.md'}`;
}

/** The file text with `id` as its note id, in place where its block has one. */
export function withNoteId(text: string, id: string, written: Frontmatter): string {
  const parts = noteFileParts(text);
  if (!parts) return `${serializeFrontmatter({ ...written, id })}${text}`;
  return composeNoteFile(parts, withBlockValue(parts.blockLines, 'id', id), parts.body);
}
