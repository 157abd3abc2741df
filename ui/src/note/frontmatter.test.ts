import { describe, expect, it } from 'vitest';
import {
  isLockedBlock,
  isPlaceholderTitle,
  parseFrontmatter,
  parseNoteFile,
  serializeFrontmatter,
  splitNoteFile,
  titleFromPath,
  type Frontmatter,
} from './frontmatter';

const T = '2026-03-01T08:05:09.042Z';
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('serializeFrontmatter', () => {
  it('writes a new note as exactly eight lines', () => {
    const fm: Frontmatter = { id: 'abc', title: 'grep', tags: [], verified: false, favorite: false, created: T, updated: T };
    expect(serializeFrontmatter(fm)).toBe(
      `---\nid: abc\ntitle: grep\nverified: false\nfavorite: false\ncreated: ${T}\nupdated: ${T}\n---\n`,
    );
  });

  it('writes every key in order, optional ones only when set, values unquoted', () => {
    const fm: Frontmatter = {
      id: 'i', title: 'My: "note"', platform: 'linux', category: 'net', tags: ['a', 'b c', ''],
      risk_level: 'high', verified: true, favorite: true, rollback: 'undo', notes: 'n', created: T, updated: T,
    };
    expect(serializeFrontmatter(fm).split('\n')).toEqual([
      '---', 'id: i', 'title: My: "note"', 'platform: linux', 'category: net', "tags: ['a', 'b c', '']",
      'risk_level: high', 'verified: true', 'favorite: true', 'rollback: undo', 'notes: n',
      `created: ${T}`, `updated: ${T}`, '---', '',
    ]);
    expect(serializeFrontmatter({ ...fm, platform: '', notes: undefined })).not.toMatch(/platform|notes/);
  });

  it('keeps a value with a line break on its own line', () => {
    const fm: Frontmatter = { id: 'i', title: 'a\nb\r\nc\rd', tags: [], verified: false, favorite: false, created: T, updated: T };
    const text = serializeFrontmatter(fm);
    expect(text).toContain('title: a b c d\n');
    expect(parseNoteFile(text + 'body').frontmatter.title).toBe('a b c d');
  });

  it('writes no line of its own for a kept key, and the kept lines after updated', () => {
    const fm: Frontmatter = {
      id: 'i', title: 'Untitled', tags: ['x'], verified: false, favorite: false, created: T, updated: T,
      keptKeys: ['title', 'tags', 'verified'], keptLines: ['title: |', '  tar', 'tags: a, b', '# c', 'verified:', '- y'],
    };
    expect(serializeFrontmatter(fm).split('\n')).toEqual([
      '---', 'id: i', 'favorite: false', `created: ${T}`, `updated: ${T}`,
      'title: |', '  tar', 'tags: a, b', '# c', 'verified:', '- y', '---', '',
    ]);
  });
});

describe('parseNoteFile', () => {
  it.each([
    ['LF', '---\ntitle: t\n---\nbody\n', 't', 'body\n'],
    ['CR LF', '---\r\ntitle: t\r\n---\r\nbody\r\n', 't', 'body\r\n'],
    ['byte-order mark', '\uFEFF---\ntitle: t\n---\n\nbody', 't', '\nbody'],
    ['four dashes', '----\ntitle: t\n---\nbody', 'Untitled', '----\ntitle: t\n---\nbody'],
    ['indented delimiter', ' ---\ntitle: t\n---\nbody', 'Untitled', ' ---\ntitle: t\n---\nbody'],
    ['no closing delimiter', '---\ntitle: t\nbody', 'Untitled', '---\ntitle: t\nbody'],
    ['no front matter', '# heading', 'Untitled', '# heading'],
    ['empty block', '---\n---\nx', 'Untitled', 'x'],
  ])('%s', (_name, raw, title, body) => {
    const parsed = parseNoteFile(raw);
    expect(parsed.frontmatter.title).toBe(title);
    expect(parsed.body).toBe(body);
  });

  it('gives defaults, with a fresh id and the time of reading, when keys are missing', () => {
    const a = parseNoteFile('plain').frontmatter;
    const b = parseNoteFile('plain').frontmatter;
    expect(a.id).toMatch(UUID);
    expect(a.id).not.toBe(b.id);
    expect(a).toMatchObject({ title: 'Untitled', tags: [], verified: false, favorite: false });
    expect(a.created).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(a.platform).toBeUndefined();
  });
});

describe('parseFrontmatter', () => {
  it.each<[string, string, Partial<Frontmatter>]>([
    ['colon inside the value', 'title: My: note', { title: 'My: note' }],
    ['quotes kept', 'title: "quoted"', { title: '"quoted"' }],
    ['empty value', 'title:', { title: '' }],
    ['tags in brackets', `tags: [a, 'b', "c"]`, { tags: ['a', 'b', 'c'] }],
    ['empty brackets', 'tags: []', { tags: [''] }],
    ['tags without brackets', 'tags: a, b', { tags: [] }],
    ['verified spelled True', 'verified: True\nfavorite: yes', { verified: false, favorite: false }],
    ['booleans', 'verified: true\nfavorite: true', { verified: true, favorite: true }],
    ['duplicate keys', 'id: one\nid: two', { id: 'two' }],
    ['blanks around key and value, CR', '  risk_level  :  high \r', { risk_level: 'high' }],
    ['line without colon and unknown keys', 'nonsense\nencrypted: true\ncolor: red', { title: 'Untitled' }],
  ])('%s', (_name, block, expected) => {
    const fm = parseFrontmatter(block);
    expect(fm).toMatchObject(expected);
    expect(Object.keys(fm)).not.toContain('encrypted');
  });
});

describe('what the reader leaves to be written back as it stands', () => {
  it.each<[string, string, Partial<Frontmatter>, string[], string[]]>([
    ['a value on indented lines, blank line inside, holds no keys',
      'intro: |\n  Archive.\n\n  verified: true\ntitle: t',
      { title: 't', verified: false }, ['intro: |', '  Archive.', '', '  verified: true'], []],
    ['list items at the key\'s column, a comment among them',
      'tags:\n- sh\n# more\n-\ncolor: red', { tags: [] }, ['tags:', '- sh', '# more', '-', 'color: red'], ['tags']],
    ['an item after a key with a value is a line of its own', 'title: t\n- x', { title: 't' }, ['- x'], []],
    ['one unreadable entry keeps every entry of its key',
      'title: a\ntitle: |\n  b\ntags: a, b\nid: x', { title: 'Untitled', tags: [], id: 'x' },
      ['title: a', 'title: |', '  b', 'tags: a, b'], ['title', 'tags']],
    ['an indented line after updated is not its value', `updated: ${T}\n  x`, { updated: T }, ['  x'], []],
    ['a continued updated is dropped, a comment after it kept', 'updated: |\n  x\n# c', {}, ['# c'], []],
    ['blank lines and CRs', '\r\ntitle: t\r\r\n  \r\nx\r', { title: 't' }, ['', '  ', 'x'], []],
  ])('%s', (_name, block, read, kept, keys) => {
    const fm = parseFrontmatter(block);
    expect(fm).toMatchObject(read);
    expect(fm.keptLines ?? []).toEqual(kept);
    expect(fm.keptKeys ?? []).toEqual(keys);
  });
});

describe('locked notes', () => {
  it.each([
    ['encrypted: true\nsalt: x', true],
    ['  encrypted:   "true"  ', true],
    ['encrypted: false', false],
    ['title: encrypted: true', false],
  ])('%s', (block, locked) => {
    expect(isLockedBlock(block)).toBe(locked);
  });

  it('finds the block of a locked file', () => {
    expect(isLockedBlock(splitNoteFile('---\nid: a\nencrypted: true\n---\nQUJD\n').block)).toBe(true);
    expect(isLockedBlock(splitNoteFile('encrypted: true').block)).toBe(false);
  });
});

describe('title fallback', () => {
  it.each([
    ['Untitled', true], [' untitled ', true], ['UNTITLED', true], ['', true], ['  ', true], ['未命名', true],
    ['Untitled 2', false], ['grep', false],
  ])('isPlaceholderTitle(%j)', (title, placeholder) => {
    expect(isPlaceholderTitle(title)).toBe(placeholder);
  });

  it.each([
    ['Linux/grep.md', 'grep'],
    ['Linux\\grep.MD', 'grep'],
    ['a/ spaced name .md', 'spaced name'],
    ['a/.md', 'Untitled'],
    ['notes.md.md', 'notes.md'],
    ['folder/', 'folder/'],
  ])('titleFromPath(%j)', (path, title) => {
    expect(titleFromPath(path)).toBe(title);
  });
});
