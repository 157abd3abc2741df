import { describe, expect, it } from 'vitest';
import { rowsFitHeader } from './pipeTable';

describe('whether the rows of a pipe table fit its header', () => {
  it.each([
    ['rows as wide as the header', '| a | b |\n|---|---|\n| c | d |', true],
    ['text after a row\'s last pipe, which the reader drops', '| a | b |\n|---|---|\n| c | d |typed', false],
    ['a row with a cell more than the header', '| a | b |\n|---|---|\n| c | d | e |', false],
    ['rows without edge pipes, an escaped pipe in code', 'a | b\n---|---\nc | `d\\|e`', true],
    ['text that is no table', 'plain | text\nmore', true],
  ])('%s', (_name, text, fits) => {
    expect(rowsFitHeader(text)).toBe(fits);
  });
});
