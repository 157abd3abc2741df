import { describe, expect, it } from 'vitest';
import { backspaceInBox, pasteIntoBoxes, typeIntoBox } from './otpBoxes';

const boxes = (text: string) => [...text.padEnd(6, '_')].map((c) => (c === '_' ? '' : c));

describe('code boxes', () => {
  it.each([
    ['a digit moves on', '______', 0, '7', '7_____', 1],
    ['a letter leaves the box empty', '______', 2, 'x', '______', null],
    ['the last digit of the new text is kept', '3_____', 0, '38', '8_____', 1],
    ['the last box keeps the focus', '12345_', 5, '6', '123456', null],
  ])('typing: %s', (_name, before, index, text, after, focus) => {
    expect(typeIntoBox(boxes(before), index, text)).toEqual({ boxes: boxes(after), focus });
  });

  it.each([
    ['an empty box goes back one and empties it', '123___', 3, '12____', 2],
    ['a filled box is emptied and keeps the focus', '123___', 2, '12____', 2],
    ['the first empty box stays', '______', 0, '______', 0],
  ])('Backspace: %s', (_name, before, index, after, focus) => {
    expect(backspaceInBox(boxes(before), index)).toEqual({ boxes: boxes(after), focus });
  });

  it.each([
    ['letters and eight digits fill all six', '______', 'ab12-34cd5678', '123456', 5],
    ['three digits leave the rest and focus the first empty box', '____9_', '7 8 9', '789_9_', 3],
    ['three digits over a full row', '999999', '123', '123999', 5],
  ])('paste: %s', (_name, before, text, after, focus) => {
    expect(pasteIntoBoxes(boxes(before), text)).toEqual({ boxes: boxes(after), focus });
  });

  it('a paste without digits changes nothing', () => {
    expect(pasteIntoBoxes(boxes('12'), 'letters only')).toBeNull();
  });
});
