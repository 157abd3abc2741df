import type { Editor } from '@tiptap/core';
import { TextSelection, type EditorState } from '@tiptap/pm/state';
import { afterEach, describe, expect, it } from 'vitest';
import { makeEditor } from '../../test-support/editorHarness';
import { needleOf, scanDocument } from './findMatches';
import { replaceAllTransaction } from './replaceAll';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

/** The plain way: one change per match, from the last to the first. */
function oneChangeEach(state: EditorState, query: string, text: string) {
  const matches = scanDocument(state.doc, needleOf(query, false), false);
  const tr = state.tr;
  for (let i = matches.length - 1; i >= 0; i -= 1) {
    const { from, to } = matches.at(i);
    if (text === '') tr.delete(from, to);
    else tr.replaceWith(from, to, state.schema.text(text, state.doc.nodeAt(from)!.marks));
  }
  return tr;
}

describe('replacing every match in one step', () => {
  it.each([
    ['one run, several matches', '<p>a x b x c</p>', 'x', 'yy'],
    ['marks kept', '<p>a <strong>x</strong> <em>bx</em></p>', 'x', 'long'],
    ['deleted between runs alike', '<p>a<strong>x</strong>a x</p>', 'x', ''],
    ['a run deleted whole', '<p><strong>x</strong></p><p>x</p>', 'x', ''],
    ['nested blocks', '<ul><li><p>x</p><ul><li><p>a x</p></li></ul></li></ul><p>n</p><blockquote><p>x</p></blockquote>', 'x', 'z'],
    ['a code block', '<pre><code>x\nx\ny x</code></pre>', 'x', 'restart'],
    ['hard breaks', '<p>x<br>x</p>', 'x', 'w'],
    ['blocks without matches between', '<p>x</p><p>none</p><h2>x</h2><p>none</p>', 'x', 'q'],
  ])('%s', (_name, html, query, text) => {
    const editor = makeEditor(html);
    editors.push(editor);
    const { state } = editor;
    const matches = scanDocument(state.doc, needleOf(query, false), false);
    const expected = oneChangeEach(state, query, text);
    const tr = replaceAllTransaction(state, matches, text);
    expect(tr.doc.toJSON()).toEqual(expected.doc.toJSON());
    expect(tr.steps).toHaveLength(1);
  });

  it('leaves the selection where one change per match would', () => {
    const editor = makeEditor('<p>ab xx cd xx ef</p><p>gh xx</p>');
    editors.push(editor);
    const matches = scanDocument(editor.state.doc, 'xx', false);
    // Every position of the text: before, at the edges of, inside and after matches.
    for (let pos = 1; pos < editor.state.doc.content.size; pos += 1) {
      const state = editor.state.apply(editor.state.tr.setSelection(TextSelection.near(editor.state.doc.resolve(pos))));
      const expected = state.selection.map(oneChangeEach(state, 'xx', 'yyy').doc, oneChangeEach(state, 'xx', 'yyy').mapping);
      const tr = replaceAllTransaction(state, matches, 'yyy');
      expect([tr.selection.anchor, tr.selection.head], `at ${pos}`).toEqual([expected.anchor, expected.head]);
    }
  });
});
