// The six code boxes of the lock overlay as plain data: what typing, pasting and Backspace do.

export const CODE_LENGTH = 6;

export type Boxes = readonly string[];

export const emptyBoxes = (): string[] => Array.from({ length: CODE_LENGTH }, () => '');

/** The box keeps the last digit of its new text, or nothing; a stored digit moves the focus on. */
export function typeIntoBox(boxes: Boxes, index: number, text: string): { boxes: string[]; focus: number | null } {
  const digits = text.replace(/\D/g, '');
  const digit = digits.slice(-1);
  const next = [...boxes];
  next[index] = digit;
  return { boxes: next, focus: digit !== '' && index < CODE_LENGTH - 1 ? index + 1 : null };
}

/** Backspace empties the box, or in an empty box goes back one and empties that one. */
export function backspaceInBox(boxes: Boxes, index: number): { boxes: string[]; focus: number } {
  const next = [...boxes];
  if (boxes[index] === '' && index > 0) {
    next[index - 1] = '';
    return { boxes: next, focus: index - 1 };
  }
  next[index] = '';
  return { boxes: next, focus: index };
}

/**
 * The first six digits of the pasted text go into the boxes from the first one on; boxes after
 * them keep their content. Null when the text holds no digit.
 */
export function pasteIntoBoxes(boxes: Boxes, text: string): { boxes: string[]; focus: number } | null {
  const digits = text.replace(/\D/g, '').slice(0, CODE_LENGTH);
  if (digits === '') return null;
  const next = [...boxes];
  [...digits].forEach((digit, i) => {
    next[i] = digit;
  });
  const firstEmpty = next.indexOf('');
  return { boxes: next, focus: firstEmpty === -1 ? CODE_LENGTH - 1 : firstEmpty };
}

export const isComplete = (boxes: Boxes) => /^\d{6}$/.test(boxes.join(''));
