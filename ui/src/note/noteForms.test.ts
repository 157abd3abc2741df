import { describe, expect, it } from 'vitest';
import { emphasisForms, spelledAddress } from './noteForms';

describe('a link address as the note spells it', () => {
  it.each([
    ['characters beyond ASCII are written as characters', '#Zastrze%C5%BCenie', undefined, '#Zastrzeżenie'],
    ['escapes of ASCII characters and blanks stay', '#a%20b%28c%29%C3%A9', undefined, '#a%20b%28c%29é'],
    ['the note spells the address encoded: it stays so', 'https://x.invalid/caf%C3%A9', '[c](https://x.invalid/caf%C3%A9)', 'https://x.invalid/caf%C3%A9'],
    ['bytes that are no UTF-8 stay', '#%C5%ZZ%FF', undefined, '#%C5%ZZ%FF'],
    ['lower-case escapes, which would read back upper-case, stay', '#caf%c3%a9', undefined, '#caf%c3%a9'],
    ['a no-break space stays escaped', '#a%C2%A0b', undefined, '#a%C2%A0b'],
  ])('%s', (_name, href, source, spelled) => {
    expect(spelledAddress(href, source)).toBe(spelled);
  });
});

describe('the emphasis delimiters a text uses', () => {
  it.each([
    ['underscores only', 'a _lot_ and __more__', { underscoreEm: true, underscoreStrong: true }],
    ['stars beside underscores', 'a _lot_ and *less*', { underscoreEm: false }],
    ['underscores inside words and code are none', 'snake_case_name and `_x_`', {}],
    ['bold in stars, emphasis in underscores', '**b** and _e_', { underscoreEm: true, underscoreStrong: false }],
  ])('%s', (_name, text, forms) => {
    expect(emphasisForms(text)).toEqual(forms);
  });
});
