import { describe, expect, it } from 'vitest';
import { rowOffsets, rowWindow } from './rowWindow';

describe('the rows drawn of a long list', () => {
  const offsets = rowOffsets([10, 20, 10, 10, 30]);

  it('adds up the rows', () => {
    expect(offsets).toEqual([0, 10, 30, 40, 50, 80]);
  });

  it.each([
    ['the top', 0, 15, { first: 0, end: 2, above: 0, below: 50 }],
    ['a range inside one row', 12, 18, { first: 1, end: 2, above: 10, below: 50 }],
    ['a range starting where a row ends', 30, 45, { first: 2, end: 4, above: 30, below: 30 }],
    ['above the list', -50, 5, { first: 0, end: 1, above: 0, below: 70 }],
    ['past the end', 200, 300, { first: 5, end: 5, above: 80, below: 0 }],
    ['the whole list and more', -100, 500, { first: 0, end: 5, above: 0, below: 0 }],
    ['nothing visible', 0, 0, { first: 0, end: 0, above: 0, below: 80 }],
  ])('%s', (_name, top, bottom, expected) => {
    expect(rowWindow(offsets, top, bottom)).toEqual(expected);
  });

  it('of an empty list is empty', () => {
    expect(rowWindow(rowOffsets([]), 0, 100)).toEqual({ first: 0, end: 0, above: 0, below: 0 });
  });
});
