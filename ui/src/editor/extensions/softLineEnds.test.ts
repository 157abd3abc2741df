import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { loadContent } from '../content';
import { caretAfter, makeEditor, pressKey, typeText } from '../../test-support/editorHarness';

let editor: Editor;
afterEach(() => editor?.destroy());

function open(html: string): Editor {
  editor = makeEditor('');
  loadContent(editor, html);
  return editor;
}

/** What the web view's reading of a typed key gives: the text node it edited, split at each line feed by a line break. */
function typedAsTheViewReadsIt(at: number, typed: string): void {
  const { doc, schema } = editor.state;
  const $at = doc.resolve(at);
  let end = at;
  while (end < $at.end() && doc.nodeAt(end)?.isText) end += 1;
  const rest = doc.textBetween(at, end);
  const nodes = [];
  let text = typed;
  for (const piece of rest.split('\n').entries()) {
    const [i, part] = piece;
    if (i > 0) {
      if (text) nodes.push(schema.text(text));
      nodes.push(schema.nodes.hardBreak.create());
      text = '';
    }
    text += part;
  }
  if (text) nodes.push(schema.text(text));
  editor.view.dispatch(editor.state.tr.replaceWith(at, end, nodes));
}

const shown = () => {
  const runs: string[] = [];
  editor.state.doc.firstChild?.forEach((node) => runs.push(node.isText ? node.text ?? '' : `<${node.type.name}>`));
  return runs;
};

describe('line feeds of wrapped lines', () => {
  it.each([
    ['a key typed in the first line', 'EDIT-ME', ['EDIT-ME N paragraph,\nwrapped\nover three.']],
    ['a key typed in the last line', 'over', ['EDIT-ME paragraph,\nwrapped\nover N three.']],
  ])('%s keeps them, not hard breaks', (_name, after, text) => {
    open('<p>EDIT-ME paragraph,\nwrapped\nover three.</p>');
    caretAfter(editor, after);
    typedAsTheViewReadsIt(editor.state.selection.from, ' N');
    expect(shown()).toEqual(text);
  });

  it('leaves a hard break the file had, and one the user makes', () => {
    open('<p>one<br>two,\nwrapped</p>');
    caretAfter(editor, 'one');
    typedAsTheViewReadsIt(editor.state.selection.from, 'X');
    expect(shown()).toEqual(['oneX', '<hardBreak>', 'two,\nwrapped']);
    // After "two,": the hard break before it counts one position.
    editor.commands.setTextSelection(1 + 'oneX'.length + 1 + 'two,'.length);
    pressKey(editor, 'Enter', { shift: true });
    typeText(editor, 'Y');
    expect(shown()).toEqual(['oneX', '<hardBreak>', 'two,', '<hardBreak>', 'Y\nwrapped']);
  });

  it('is taken back with the key in one undo', () => {
    open('<p>EDIT-ME paragraph,\nwrapped</p>');
    caretAfter(editor, 'EDIT-ME');
    typedAsTheViewReadsIt(editor.state.selection.from, ' N');
    pressKey(editor, 'z', { ctrl: true });
    expect(shown()).toEqual(['EDIT-ME paragraph,\nwrapped']);
  });
});
