// How the page writes the open note over its file without ever writing over what another
// program put there: the write is checked against the digest of the text the page last read or
// wrote, a changed file is joined with the user's version or left as it is with that version
// beside it, a note another program is still writing is waited for, and a note moved outside is
// followed to where it went.
import { invokeCommand } from '../host';
import type { Frontmatter } from '../note/frontmatter';
import { newUuid } from '../note/time';
import { findMovedNote } from './noteMoves';
import type { OpenedNoteFile } from './openedNoteFile';
import { conflictPath, CREATE_ONLY, mergeNoteFiles, NOTE_CHANGED_ON_DISK, withNoteId } from './outsideChanges';
import { nextReport, recentPaths, untilClosed, WRITE_WAIT_MS } from './outsideReports';
import { sha256Hex } from './textDigest';

/**
 * What became of a write: `saved` as it stood, `merged` with what another program wrote,
 * `again` after the note was deleted outside; `conflict` and `unreadable` where the user's
 * version went beside the file, at `path`; `closed` where the note was gone and `kept` where
 * it could not be read, without an unsaved edit (nothing written for either).
 */
export type WriteKind = 'saved' | 'merged' | 'again' | 'conflict' | 'unreadable' | 'closed' | 'kept';

export interface Written {
  kind: WriteKind;
  /** Where the text went: the note's path, the path it moved to, or the copy beside it. */
  path: string;
  text: string;
  /** Why the file could not be read, where the user's version went beside it for that. */
  error?: string;
  /** The path another program moved the note to, where the write followed it there. */
  moved?: string;
}

export type OnDisk = { text: string } | { missing: true } | { failed: string };

/** The note's file as it stands, once no other program has it open for writing: its text, or that it is gone. */
export async function readOnDisk(workspacePath: string, filePath: string, waitUntil?: number): Promise<OnDisk> {
  await untilClosed(filePath, waitUntil);
  try {
    return { text: (await invokeCommand<{ raw: string }>('read_note', { workspacePath, filePath })).raw };
  } catch (error) {
    return /\(os error 2\)$/.test(String(error)) ? { missing: true } : { failed: String(error) };
  }
}

/**
 * Writes a note only while its file holds the text whose digest is `expectedHash`, or, with
 * `CREATE_ONLY`, only where no file is (its folder made again where it went too); answers false
 * where the file was not as expected, and nothing was written.
 */
async function writeChecked(workspacePath: string, filePath: string, content: string, expectedHash: string): Promise<boolean> {
  const save = () => invokeCommand('save_note', { workspacePath, filePath, content, expectedHash });
  try {
    await save();
    return true;
  } catch (answer) {
    if (String(answer) === NOTE_CHANGED_ON_DISK) return false;
    const folder = filePath.includes('/') ? filePath.slice(0, filePath.lastIndexOf('/')) : '';
    if (expectedHash !== CREATE_ONLY || !folder) throw answer;
    await invokeCommand('create_folder', { workspacePath, folderPath: folder });
  }
  try {
    await save();
    return true;
  } catch (answer) {
    if (String(answer) === NOTE_CHANGED_ON_DISK) return false;
    throw answer;
  }
}

/** Writes `text` at `path`, or at the first of "path 2", "path 3"… where no file is: a note is never written over. */
async function writeBeside(workspacePath: string, path: string, text: string): Promise<string> {
  const stem = path.replace(/\.md$/, '');
  for (let n = 1; n < 100; n++) {
    const candidate = n === 1 ? path : `${stem} ${n}.md`;
    if (await writeChecked(workspacePath, candidate, text, CREATE_ONLY)) return candidate;
  }
  const last = `${stem} ${newUuid()}.md`;
  if (await writeChecked(workspacePath, last, text, CREATE_ONLY)) return last;
  throw NOTE_CHANGED_ON_DISK;
}

/** The index record of a note the page writes anew or follows to a new path. */
export function indexRecord(fm: Frontmatter, filePath: string): Record<string, unknown> {
  const { id, title, platform, category, tags, risk_level, verified, favorite, created, updated } = fm;
  return { id, title, file_path: filePath, platform, category, tags, risk_level, verified, favorite, created, updated };
}

// How long a save that finds its note gone waits for the watcher to say where it went.
const MOVE_REPORT_WAIT_MS = 1000;

/**
 * Where the note at `filePath` went, by its `id`, in what the watcher reported lately; where
 * nothing reported says so yet, after its next report. Null where it is not found: deleted.
 */
async function whereMoved(workspacePath: string, filePath: string, id: string): Promise<string | null> {
  const found = await findMovedNote(workspacePath, filePath, id, recentPaths());
  if (found) return found;
  await nextReport(MOVE_REPORT_WAIT_MS);
  return findMovedNote(workspacePath, filePath, id, recentPaths());
}

export interface WriteOver {
  /** The file as the page last read or wrote it, and its digest. */
  base: OpenedNoteFile;
  expectedHash: string;
  /** Whether the user has an unsaved edit now. */
  dirty(): boolean;
  written: Frontmatter;
  renamed: boolean;
  /** The id of the user's version where it is written beside the file. */
  copyId: string;
}

// A file that keeps changing between its reading and the write is left to the other program
// after this many tries; the user's version goes beside it.
const SAVE_TRIES = 3;

/**
 * Writes `content` over the note only while its file still holds what the page last read or
 * wrote (the host checks the digest in the same command). What another program wrote there since
 * is never written over: changes to other blocks are joined with the user's, a change to the same
 * block keeps the file and the user's version goes beside it, as it does where the file can no
 * longer be read; a note moved with unsaved edits is written where it went, one deleted is
 * written again where no file is yet.
 */
export async function writeOverFile(workspacePath: string, notePath: string, content: string, over: WriteOver): Promise<Written> {
  const { base, dirty, written, renamed, copyId } = over;
  let filePath = notePath;
  let moved: string | undefined;
  let text = content;
  let expectedHash = over.expectedHash;
  let kind: WriteKind = 'saved';
  let error: string | undefined;
  const waitUntil = Date.now() + WRITE_WAIT_MS;
  for (let attempt = 0; attempt < SAVE_TRIES; attempt++) {
    await untilClosed(filePath, waitUntil);
    if (await writeChecked(workspacePath, filePath, text, expectedHash)) return { kind, path: filePath, text, moved };
    const onDisk = await readOnDisk(workspacePath, filePath, waitUntil);
    if ('missing' in onDisk) {
      if (!dirty()) return { kind: 'closed', path: filePath, text };
      const to = moved === undefined && expectedHash !== CREATE_ONLY ? await whereMoved(workspacePath, filePath, written.id) : null;
      if (to) {
        // Moved outside: the same write, at the new path; the attempt is not counted.
        [filePath, moved, attempt] = [to, to, attempt - 1];
        await invokeCommand('update_note_in_db', { meta: indexRecord(written, to) }).catch((failed) => console.error('Failed to index the moved note:', failed));
        continue;
      }
      [text, expectedHash, kind] = [content, CREATE_ONLY, 'again'];
      continue;
    }
    if ('failed' in onDisk) {
      // There, but not readable now (another program wrote what the page cannot read, or made
      // it unreadable): it is not written over, and an edit goes beside it.
      if (!dirty()) return { kind: 'kept', path: filePath, text };
      error = onDisk.failed;
      break;
    }
    const held = await sha256Hex(onDisk.text);
    // The same text under another digest: nothing of another program's to keep.
    const merged = onDisk.text === base.text ? content : mergeNoteFiles(base.text, content, onDisk.text, written, renamed, base.preparedJoin);
    if (merged === null) break;
    [text, expectedHash, kind] = [merged, held, onDisk.text === base.text ? 'saved' : 'merged'];
  }
  const copy = withNoteId(content, copyId, written);
  const target = await writeBeside(workspacePath, conflictPath(filePath, new Date()), copy);
  await invokeCommand('add_note_to_db', { meta: indexRecord({ ...written, id: copyId }, target) });
  return { kind: error === undefined ? 'conflict' : 'unreadable', path: target, text: copy, error, moved };
}

/** Writes a note the page holds no reading of its file for (only set up so by hand), as it stands. */
export async function writeAsItStands(workspacePath: string, filePath: string, content: string): Promise<Written> {
  await untilClosed(filePath);
  await invokeCommand('save_note', { workspacePath, filePath, content });
  return { kind: 'saved', path: filePath, text: content };
}
