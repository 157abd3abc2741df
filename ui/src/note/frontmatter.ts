// The note file: a block of "key: value" lines between two "---" lines, then the Markdown body.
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
  const lines = ['---', `id: ${fm.id}`, `title: ${fm.title}`];
  const optional = (key: string, value: string | undefined) => {
    if (value) lines.push(`${key}: ${value}`);
  };
  optional('platform', fm.platform);
  optional('category', fm.category);
  if (fm.tags && fm.tags.length > 0) lines.push(`tags: [${fm.tags.map((t) => `'${t}'`).join(', ')}]`);
  optional('risk_level', fm.risk_level);
  lines.push(`verified: ${fm.verified ? 'true' : 'false'}`, `favorite: ${fm.favorite ? 'true' : 'false'}`);
  optional('rollback', fm.rollback);
  optional('notes', fm.notes);
  lines.push(`created: ${fm.created}`, `updated: ${fm.updated}`, '---');
  return lines.map(oneLine).join('\n') + '\n';
}

export function parseFrontmatter(block: string): Frontmatter {
  const fm = defaultFrontmatter();
  for (const line of block.split('\n')) {
    const colon = line.indexOf(':');
    if (colon < 0) continue;
    const key = line.slice(0, colon).trim();
    const value = line.slice(colon + 1).trim();
    if ((TEXT_KEYS as readonly string[]).includes(key)) {
      fm[key as TextKey] = value;
    } else if (key === 'verified' || key === 'favorite') {
      fm[key] = value === 'true';
    } else if (key === 'tags' && value.startsWith('[') && value.endsWith(']')) {
      fm.tags = value
        .slice(1, -1)
        .split(',')
        .map((piece) => piece.trim().replace(/['"]/g, ''));
    }
  }
  return fm;
}

function delimiterLine(line: string, first: boolean): boolean {
  let text = line.endsWith('\r') ? line.slice(0, -1) : line;
  if (first && text.startsWith('\uFEFF')) text = text.slice(1);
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
