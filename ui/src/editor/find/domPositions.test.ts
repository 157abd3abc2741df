import { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { PARSE_OPTIONS } from '../content';
import { editorExtensions } from '../extensions';
import { DomPositions } from './domPositions';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

function editorOf(html: string): Editor {
  const editor = new Editor({ element: document.createElement('div'), extensions: editorExtensions({ placeholder: '' }), content: html, parseOptions: PARSE_OPTIONS, injectCSS: false });
  editors.push(editor);
  return editor;
}

describe('DomPositions', () => {
  it.each([
    ['paragraphs with marks and a line break', '<p>one <strong>two <em>three</em></strong> four</p><p>a<br>b <code>c</code></p><p></p>'],
    ['nested lists, a quote, code and a table', '<ul><li><p>a</p><ul><li><p>b <a href="x">c</a></p></li></ul></li></ul><blockquote><p>q</p></blockquote><pre><code>x\ny</code></pre><table><tr><td><p>t</p></td><td><p>u</p></td></tr></table>'],
    ['an image and a rule between blocks', '<p>before</p><hr><p><img src="a.png"> after</p><h2>end</h2>'],
  ])('finds what domAtPos finds, at every position, walking forward and back: %s', (_name, html) => {
    const editor = editorOf(html);
    const { view } = editor;
    const size = view.state.doc.content.size;
    const positions = new DomPositions(view);
    const all = Array.from({ length: size + 1 }, (_, pos) => pos);
    const domAtPos = view.domAtPos.bind(view);
    let walked = 0;
    view.domAtPos = (pos, side) => {
      walked += 1;
      return domAtPos(pos, side);
    };
    for (const pos of [...all, ...all.reverse()]) {
      for (const side of [-1, 1]) {
        const expected = domAtPos(pos, side);
        const found = positions.at(pos, side);
        expect([pos, side, found.node, found.offset]).toEqual([pos, side, expected.node, expected.offset]);
      }
    }
    // Only the positions between blocks are left to the view's own walk.
    expect(walked).toBe(4 * (view.state.doc.childCount + 1));
  });
});
