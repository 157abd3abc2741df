// What a save does when another program changed the open note's file since the page last read
// or wrote it: both versions joined block by block where they changed different blocks, else the
// user's version written beside the file under a name of its own.
import { mergeBodies, prepareJoin, type JoinBase } from '../note/blockMerge';
import { BYTE_ORDER_MARK } from '../note/byteOrderMark';
import {
  composeNoteFile,
  isPlaceholderTitle,
  noteFileParts,
  parseFrontmatter,
  updateBlockLines,
  withBlockValue,
  withNewBlock,
  type Frontmatter,
  type NoteFileParts,
} from '../note/frontmatter';

/** What `save_note` answers when the file no longer holds the text whose digest the save sent. */
export const NOTE_CHANGED_ON_DISK = 'The note was changed on disk since it was last read';

/** The `expectedHash` of a `save_note` that writes only where no file is, as another program may have written one since. */
export const CREATE_ONLY = '';

/** A file's byte-order mark apart, then its front matter as read (null where it has none). */
function fileParts(text: string): { mark: boolean; text: string; parts: NoteFileParts | null } {
  const mark = text.startsWith(BYTE_ORDER_MARK);
  const rest = mark ? text.slice(1) : text;
  return { mark, text: rest, parts: noteFileParts(rest) };
}

/** The title a block gives the note; null for none, or a placeholder the page shows the file's name for. */
function titleOf(parts: NoteFileParts | null): string | null {
  if (!parts) return null;
  const { title } = parseFrontmatter(parts.blockLines.join('\n'));
  return isPlaceholderTitle(title) ? null : title;
}

/**
 * The file with the user's edits (`ours`, made from `base`) and the other program's (`theirs`),
 * or null where both changed one block, or both the title. The front matter is the other
 * program's, with the save's own changes (`updated`, the title given by a rename) written in
 * place. Where the other program's file has no front matter the page can read, though the base
 * had one, there is none in the join: its lines are joined as text, with the user's body edits.
 * The byte-order mark, as the side that changed it has it, stays first. `prepared` is the base's
 * body read ahead, where it was.
 */
export function mergeNoteFiles(base: string, ours: string, theirs: string, written: Frontmatter, renamed: boolean, prepared?: JoinBase | null): string | null {
  const [b, o, t] = [base, ours, theirs].map(fileParts);
  const mark = o.mark !== b.mark ? o.mark : t.mark;
  const joined = mergeParts(b, o, t, written, renamed, prepared ?? null);
  return joined === null ? null : (mark ? BYTE_ORDER_MARK : '') + joined;
}

type Parts = ReturnType<typeof fileParts>;

/** Reads the body of the file `text` ahead of a join from it. */
export function prepareFileJoin(text: string): JoinBase {
  const { parts, text: rest } = fileParts(text);
  return prepareJoin(parts?.body ?? rest);
}

function mergeParts(b: Parts, o: Parts, t: Parts, written: Frontmatter, renamed: boolean, prepared: JoinBase | null): string | null {
  const body = (p: Parts) => p.parts?.body ?? p.text;
  if (!t.parts) {
    if (!b.parts) {
      // Neither had one: the block is the one the page gives a note it saves.
      const merged = mergeBodies(b.text, body(o), t.text, prepared);
      if (merged === null || !o.parts) return merged;
      // Its lines take the joined body's line end, as they do in a save without a join.
      const file = composeNoteFile(o.parts, o.parts.blockLines, merged);
      const end = /\r\n|\n|\r/.exec(merged)?.[0] ?? '\n';
      return file.slice(0, file.length - merged.length).replace(/\r?\n/g, end) + merged;
    }
    const oursAsText = o.parts ? composeNoteFile(b.parts, b.parts.blockLines, o.parts.body) : o.text;
    return mergeBodies(b.text, oursAsText, t.text);
  }
  const merged = mergeBodies(body(b), body(o), t.parts.body, prepared);
  if (merged === null) return null;
  if (b.parts && o.parts && b.parts.blockLines.join('\n') === t.parts.blockLines.join('\n')) return composeNoteFile(o.parts, o.parts.blockLines, merged);
  // The title is joined as a block is: where both sides changed it, there is no merge.
  const theirTitle = titleOf(t.parts);
  const theirsRetitled = theirTitle !== titleOf(b.parts);
  if (renamed && theirsRetitled && theirTitle !== written.title) return null;
  const title = renamed || theirTitle === null ? written.title : theirTitle;
  return composeNoteFile(t.parts, updateBlockLines(t.parts.blockLines, { ...written, title }), merged);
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
  if (!parts) return withNewBlock({ ...written, id }, text);
  return composeNoteFile(parts, withBlockValue(parts.blockLines, 'id', id), parts.body);
}
