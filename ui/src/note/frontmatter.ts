// The note file: a block of "key: value" lines between two "---" lines, then the Markdown body.
import { BYTE_ORDER_MARK, markOf } from './byteOrderMark';
import { isoNow, newUuid } from './time';

export interface Frontmatter {
  id: string;
  title: string;
  platform?: string;
  category?: string;
  tags: string[];
  risk_level?: string;
  verified: boolean;
  favorite: boolean;
  rollback?: string;
  notes?: string;
  created: string;
  updated: string;
  /**
   * The block's lines this reader does not take (other tools' keys, comments, values it cannot
   * read), in their order; every save writes them back after the program's own keys.
   */
  keptLines?: string[];
  /** Keys of the table whose entries are in `keptLines` as written; the program writes no line for them. */
  keptKeys?: string[];
}

const TEXT_KEYS = ['id', 'title', 'platform', 'category', 'risk_level', 'rollback', 'notes', 'created', 'updated'] as const;
type TextKey = (typeof TEXT_KEYS)[number];

export function defaultFrontmatter(): Frontmatter {
  const now = isoNow();
  return { id: newUuid(), title: 'Untitled', tags: [], verified: false, favorite: false, created: now, updated: now };
}

// A line break inside a value would end its line early and break the block.
function oneLine(value: string): string {
  return value.replace(/\r\n|[\r\n]/g, ' ');
}

export function serializeFrontmatter(fm: Frontmatter): string {
  const asWritten = new Set(fm.keptKeys);
  const lines: string[] = [];
  const write = (key: string, value: string | undefined, always = false) => {
    if ((always || value) && !asWritten.has(key)) lines.push(`${key}: ${value}`);
  };
  write('id', fm.id, true);
  write('title', fm.title, true);
  write('platform', fm.platform);
  write('category', fm.category);
  if (fm.tags && fm.tags.length > 0) write('tags', `[${fm.tags.map((t) => `'${t}'`).join(', ')}]`);
  write('risk_level', fm.risk_level);
  write('verified', fm.verified ? 'true' : 'false');
  write('favorite', fm.favorite ? 'true' : 'false');
  write('rollback', fm.rollback);
  write('notes', fm.notes);
  write('created', fm.created, true);
  // Renewed at every save, so never kept as written.
  lines.push(`updated: ${fm.updated}`);
  return ['---', ...lines.map(oneLine), ...(fm.keptLines ?? []), '---'].join('\n') + '\n';
}

/**
 * A body with a new block before it, for a file that had none: a byte-order mark stays first in
 * the file, and the block's lines take the body's line end.
 */
export function withNewBlock(fm: Frontmatter, body: string): string {
  const mark = markOf(body);
  const rest = body.slice(mark.length);
  const end = /\r\n|\n|\r/.exec(rest)?.[0] ?? '\n';
  return `${mark}${serializeFrontmatter(fm).replace(/\n/g, end)}${rest}`;
}

const OWN_KEYS: readonly string[] = [...TEXT_KEYS, 'tags', 'verified', 'favorite'];

/** A key line with the lines that continue its value, or (key null) a line that starts no entry. */
interface Entry {
  key: string | null;
  value: string;
  lines: string[];
}

const isFiller = (line: string) => line.trim() === '' || line.trim().startsWith('#');
const isListItem = (line: string) => /^-(\s|$)/.test(line.trim());
const indentOf = (line: string) => /^[ \t]*/.exec(line)![0].length;

/**
 * Groups the block's lines into entries. A key's value goes on over the lines indented deeper
 * than the key, and over "- " items at the key's own column when nothing follows its colon;
 * blank and comment lines between such lines belong to it too.
 */
function blockEntries(block: string): Entry[] {
  const lines = block === '' ? [] : block.split('\n').map((line) => line.replace(/\r+$/, ''));
  const entries: Entry[] = [];
  let column = 0;
  const continues = (entry: Entry | undefined, line: string) => {
    if (!entry || entry.key === null || isFiller(line)) return false;
    // The program writes its own updated line right before the kept lines: what follows a plain
    // value there does not belong to it, else the next save would drop it with that line.
    if (entry.key === 'updated' && entry.value !== '' && !/^[|>]/.test(entry.value)) return false;
    const indent = indentOf(line);
    return indent > column || (indent === column && entry.value === '' && isListItem(line));
  };
  for (let i = 0; i < lines.length; i++) {
    const last = entries[entries.length - 1];
    let next = i;
    while (next < lines.length && isFiller(lines[next])) next++;
    if (next < lines.length && continues(last, lines[next])) {
      last.lines.push(...lines.slice(i, next + 1));
      i = next;
      continue;
    }
    const line = lines[i];
    const colon = line.indexOf(':');
    if (colon < 0 || isFiller(line) || isListItem(line)) {
      entries.push({ key: null, value: '', lines: [line] });
    } else {
      column = indentOf(line);
      entries.push({ key: line.slice(0, colon).trim(), value: line.slice(colon + 1).trim(), lines: [line] });
    }
  }
  return entries;
}

function readable(entry: Entry): boolean {
  if (entry.lines.length > 1) return false;
  return entry.key !== 'tags' || (entry.value.startsWith('[') && entry.value.endsWith(']'));
}

export function parseFrontmatter(block: string): Frontmatter {
  const fm = defaultFrontmatter();
  const entries = blockEntries(block);
  const own = (entry: Entry) => entry.key !== null && OWN_KEYS.includes(entry.key);
  // One entry the reader cannot read makes the program keep every entry of that key as written.
  const unread = new Set(entries.filter((e) => own(e) && !readable(e)).map((e) => e.key!));
  const keptLines: string[] = [];
  for (const { key, value, lines } of entries) {
    if (key === null || !OWN_KEYS.includes(key)) {
      keptLines.push(...lines);
    } else if (unread.has(key)) {
      if (key !== 'updated') keptLines.push(...lines);
    } else if (key === 'verified' || key === 'favorite') {
      fm[key] = value === 'true';
    } else if (key === 'tags') {
      fm.tags = value
        .slice(1, -1)
        .split(',')
        .map((piece) => piece.trim().replace(/['"]/g, ''));
    } else {
      fm[key as TextKey] = value;
    }
  }
  const keptKeys = [...unread].filter((key) => key !== 'updated');
  if (keptLines.length > 0) fm.keptLines = keptLines;
  if (keptKeys.length > 0) fm.keptKeys = keptKeys;
  return fm;
}

function delimiterLine(line: string, first: boolean): boolean {
  let text = line.endsWith('\r') ? line.slice(0, -1) : line;
  if (first && text.startsWith(BYTE_ORDER_MARK)) text = text.slice(1);
  return text === '---';
}

/** The front-matter block (null when the file has none) and the body. */
export function splitNoteFile(raw: string): { block: string | null; body: string } {
  const lines = raw.split('\n');
  if (!delimiterLine(lines[0], true)) return { block: null, body: raw };
  const close = lines.findIndex((line, i) => i > 0 && delimiterLine(line, false));
  if (close < 0) return { block: null, body: raw };
  return { block: lines.slice(1, close).join('\n'), body: lines.slice(close + 1).join('\n') };
}

export function parseNoteFile(raw: string): { frontmatter: Frontmatter; body: string } {
  const { block, body } = splitNoteFile(raw);
  return { frontmatter: block === null ? defaultFrontmatter() : parseFrontmatter(block), body };
}

/** A file's front-matter block as read, delimiter lines included, so that a save can write it in place. */
export interface NoteFileParts {
  /** The opening delimiter line as read, a byte-order mark or carriage return included. */
  open: string;
  /** The block's lines, each as read (a carriage return included). */
  blockLines: string[];
  close: string;
  /** Whether a line feed followed the closing line. */
  closeEnded: boolean;
  body: string;
}

/** The parts of a file with front matter; null for a file without one (all body). */
export function noteFileParts(raw: string): NoteFileParts | null {
  const lines = raw.split('\n');
  if (!delimiterLine(lines[0], true)) return null;
  const close = lines.findIndex((line, i) => i > 0 && delimiterLine(line, false));
  if (close < 0) return null;
  return {
    open: lines[0],
    blockLines: lines.slice(1, close),
    close: lines[close],
    closeEnded: close < lines.length - 1,
    body: lines.slice(close + 1).join('\n'),
  };
}

/** The file text of a block's lines between the delimiters as read, then a body. */
export function composeNoteFile(parts: NoteFileParts, blockLines: readonly string[], body: string): string {
  const head = [parts.open, ...blockLines, parts.close].join('\n');
  return parts.closeEnded || body !== '' ? `${head}\n${body}` : head;
}

/**
 * The block's lines with what a save changes written in place: every `updated` line renewed, the
 * title where it is no longer the one read, and the keys the program writes that the block lacks
 * added at its end in the program's order. Every other line stays as read.
 */
export function updateBlockLines(blockLines: readonly string[], fm: Frontmatter): string[] {
  const block = blockLines.join('\n');
  const read = parseFrontmatter(block);
  const cr = blockLines[0]?.endsWith('\r') ? '\r' : '';
  const unread = new Set(read.keptKeys);
  const present = new Set<string>();
  const out = rewriteEntries(blockLines, (key) => {
    if (key !== null) present.add(key);
    if (key === 'updated') return fm.updated;
    if (key === 'title' && !unread.has(key) && fm.title !== read.title) return fm.title;
    return null;
  });
  // The keys added stand at the column of the block's own keys, so that a block indented as a
  // whole stays one mapping.
  const column = /^[ \t]*/.exec(blockLines.find((line) => /^[ \t]*[^\s#][^:]*:/.test(line)) ?? '')![0];
  const added: Frontmatter = { ...fm, keptKeys: [...present], keptLines: [] };
  for (const line of serializeFrontmatter(added).split('\n').slice(1, -2)) {
    if (!(present.has('updated') && line.startsWith('updated: '))) out.push(column + line + cr);
  }
  return out;
}

/** The block's lines with the top-level key's value written anew on one line in its place; every other line as read. */
export function withBlockValue(blockLines: readonly string[], key: string, value: string): string[] {
  return rewriteEntries(blockLines, (found) => (found === key ? value : null));
}

/**
 * The block's lines, entry by entry: where `valueFor` gives a value for the entry's key, the
 * entry becomes one line with it, at the entry's indent and with its line end; every other
 * entry stays as read.
 */
function rewriteEntries(blockLines: readonly string[], valueFor: (key: string | null) => string | null): string[] {
  const out: string[] = [];
  let at = 0;
  for (const entry of blockEntries(blockLines.join('\n'))) {
    const lines = blockLines.slice(at, at + entry.lines.length);
    at += entry.lines.length;
    const value = valueFor(entry.key);
    if (value === null || entry.key === null) {
      out.push(...lines);
      continue;
    }
    const ending = lines[0].endsWith('\r') ? '\r' : '';
    out.push(`${/^[ \t]*/.exec(lines[0])![0]}${entry.key}: ${oneLine(value)}${ending}`);
  }
  return out;
}

/** A note locked by note encryption: its block holds an "encrypted: true" line. */
export function isLockedBlock(block: string | null): boolean {
  if (block === null) return false;
  return block.split('\n').some((line) => {
    const text = line.trim();
    return text.startsWith('encrypted:') && text.includes('true');
  });
}

export function isPlaceholderTitle(title: string): boolean {
  const text = title.trim().toLowerCase();
  return text === '' || text === 'untitled' || text === '未命名';
}

export function titleFromPath(notePath: string): string {
  const parts = notePath.split(/[/\\]/);
  const last = parts[parts.length - 1] || notePath;
  const title = last.replace(/\.md$/i, '').trim();
  return title || 'Untitled';
}
