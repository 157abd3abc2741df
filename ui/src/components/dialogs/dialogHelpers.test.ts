import { describe, expect, it } from 'vitest';
import { exportBaseName } from './exportFormats';
import { commitNumber } from './numberField';
import { backupSizeText, imageSizeText } from './sizeText';

describe('commitNumber', () => {
  it.each([
    ['12.7', 12],
    ['1e3', 10], // reads 1, clamped up
    [' +42', 42],
    ['7', 10],
    ['5', 10],
    ['-5', 10],
    ['0', 30],
    ['-0', 30],
    ['', 30],
    ['abc', 30],
    ['400', 300],
    ['99999999999999999999', 300],
  ])('autosave %j commits %d', (text, expected) => {
    expect(commitNumber(text, 10, 300, 30)).toBe(expected);
  });

  it.each([
    ['0', 10],
    ['-3', 1],
    ['100', 50],
    ['1e3', 1],
    ['3', 3],
  ])('backups %j commits %d', (text, expected) => {
    expect(commitNumber(text, 1, 50, 10)).toBe(expected);
  });
});

describe('size texts', () => {
  it.each([
    [0, '0 B'],
    [500, '500 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '1.5 KB'],
    [3072, '3 KB'],
    [1048575, '1024 KB'],
    [1048576, '1 MB'],
    [1073741824, '1 GB'],
    [5 * 1024 ** 4, '5120 GB'],
  ])('image %d bytes: %s', (bytes, text) => {
    expect(imageSizeText(bytes)).toBe(text);
  });

  it.each([
    [0, '0 B'],
    [500, '500 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048575, '1024.0 KB'],
    [1048576, '1.0 MB'],
    [3 * 1024 ** 3, '3072.0 MB'],
  ])('backup %d bytes: %s', (bytes, text) => {
    expect(backupSizeText(bytes)).toBe(text);
  });
});

describe('exportBaseName', () => {
  it.each([
    ['ssh: keys/agent', 'ssh_ keys_agent'],
    ['<a>|"b"?*\\c', '_a___b____c'],
    ['  padded  ', 'padded'],
    ['   ', 'Untitled'],
    ['', 'Untitled'],
    [undefined, 'Untitled'],
    ['中文 标题', '中文 标题'],
  ])('%j -> %j', (title, name) => {
    expect(exportBaseName(title, 'Untitled')).toBe(name);
  });
});
