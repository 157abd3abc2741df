import { Editor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installHighlightRegistry, paintedTexts } from '../../test-support/highlightRegistry';
import { FIND_IN_NOTE } from '../../windowEvents';
import { findMatches } from './findMatches';
import { findCountText, useFindBar } from './useFindBar';

const editors: Editor[] = [];

function makeEditor(html: string): Editor {
  // jsdom lays nothing out; the view asks for rectangles when it scrolls.
  const rect = () => ({ x: 0, y: 0, top: 0, left: 0, right: 0, bottom: 0, width: 0, height: 0, toJSON() {} }) as DOMRect;
  Range.prototype.getBoundingClientRect ??= rect;
  Range.prototype.getClientRects ??= () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
  Element.prototype.scrollTo ??= () => {};
  const editor = new Editor({
    element: document.body.appendChild(document.createElement('div')),
    extensions: [StarterKit],
    content: html,
    injectCSS: false,
  });
  editors.push(editor);
  return editor;
}

let removeRegistry = () => {};
beforeEach(() => {
  removeRegistry = installHighlightRegistry();
});
afterEach(() => {
  editors.splice(0).forEach((e) => e.destroy());
  document.body.replaceChildren();
  removeRegistry();
});

function matchedTexts(editor: Editor, query: string, matchCase = false): string[] {
  return findMatches(editor.state.doc, query, matchCase).map((m) => editor.state.doc.textBetween(m.from, m.to));
}

describe('findMatches', () => {
  it.each([
    ['trimmed query', '<p>abc x abc</p>', '  abc ', false, ['abc', 'abc']],
    ['no overlap', '<p>aaaa</p>', 'aa', false, ['aa', 'aa']],
    ['any case', '<p>abc Abc ABC</p>', 'ABC', false, ['abc', 'Abc', 'ABC']],
    ['match case', '<p>abc Abc ABC</p>', 'ABC', true, ['ABC']],
    ['half in bold', '<p>ab<strong>cd</strong> abcd</p>', 'abcd', false, ['abcd']],
    ['hard break', '<p>ab<br>cd</p>', 'abcd', false, []],
    ['across blocks', '<p>ab</p><p>cd</p>', 'abcd', false, []],
    ['empty query', '<p>abc</p>', '   ', false, []],
  ])('%s', (_name, html, query, matchCase, expected) => {
    expect(matchedTexts(makeEditor(html), query, matchCase)).toEqual(expected);
  });

  it('gives the positions of the text', () => {
    expect(findMatches(makeEditor('<p>aaaa</p>').state.doc, 'aa', false)).toEqual([
      { from: 1, to: 3 },
      { from: 3, to: 5 },
    ]);
  });
});

function openBar(editor: Editor) {
  const container = { current: document.body.appendChild(document.createElement('div')) };
  const hook = renderHook(() => useFindBar(editor, container));
  act(() => {
    window.dispatchEvent(new Event(FIND_IN_NOTE));
  });
  const count = () => findCountText(hook.result.current, 'Not found');
  return { bar: () => hook.result.current, count, unmount: hook.unmount };
}

describe('find bar', () => {
  it('counts, moves and wraps around', () => {
    const editor = makeEditor('<p>one x two x three x</p>');
    const { bar, count } = openBar(editor);
    expect(bar().open).toBe(true);
    expect(count()).toBe('0/0');
    act(() => bar().setQuery('x'));
    expect(count()).toBe('1/3');
    expect(paintedTexts(editor)).toEqual(['x*', 'x', 'x']);
    act(() => bar().next());
    expect(count()).toBe('2/3');
    act(() => bar().previous());
    act(() => bar().previous());
    expect(count()).toBe('3/3');
    expect(editor.state.doc.textBetween(editor.state.selection.from, editor.state.selection.to)).toBe('x');
    act(() => bar().next());
    expect(count()).toBe('1/3');
    act(() => bar().setQuery('zzz'));
    expect([count(), bar().notFound, paintedTexts(editor)]).toEqual(['Not found', true, []]);
    act(() => bar().setQuery('x'));
    act(() => bar().close());
    expect([bar().open, bar().query, paintedTexts(editor)]).toEqual([false, '', []]);
  });

  it('follows edits: highlights are painted on the new text and the count is taken again', () => {
    const editor = makeEditor('<p>a x b x</p>');
    const { bar, count } = openBar(editor);
    act(() => bar().setQuery('x'));
    // An edit before the first match moves both highlights with their text.
    act(() => {
      editor.view.dispatch(editor.state.tr.insertText('new x ', 1));
    });
    expect(count()).toBe('1/3');
    expect(paintedTexts(editor)).toEqual(['x*', 'x', 'x']);
    // Deleting the active match leaves two.
    act(() => {
      editor.view.dispatch(editor.state.tr.delete(5, 6));
    });
    expect([count(), paintedTexts(editor)]).toEqual(['1/2', ['x*', 'x']]);
  });

  it('changes no element of the note: no element, class or attribute comes or goes', () => {
    const editor = makeEditor('<p>one x <strong>two x</strong></p><pre><code>x\nx</code></pre><p>end</p>');
    const before = editor.view.dom.innerHTML;
    const changes: MutationRecord[] = [];
    const observer = new MutationObserver((records) => changes.push(...records));
    observer.observe(editor.view.dom, { subtree: true, childList: true, characterData: true, attributes: true });
    const { bar, count } = openBar(editor);
    act(() => bar().setQuery('x'));
    act(() => bar().next());
    act(() => bar().previous());
    act(() => bar().toggleMatchCase());
    expect([count(), paintedTexts(editor)]).toEqual(['1/4', ['x*', 'x', 'x', 'x']]);
    act(() => bar().close());
    changes.push(...observer.takeRecords());
    observer.disconnect();
    expect(changes.map((r) => `${r.type} ${r.attributeName ?? ''} on ${(r.target as Element).outerHTML?.slice(0, 60)}`)).toEqual([]);
    expect(editor.view.dom.innerHTML).toBe(before);
  });

  it('without the highlight registry, counts, steps and selects the active match all the same', () => {
    removeRegistry();
    expect(typeof CSS === 'undefined' || CSS.highlights === undefined).toBe(true);
    const editor = makeEditor('<p>one x two x three x</p>');
    const { bar, count } = openBar(editor);
    act(() => bar().setQuery('x'));
    expect(count()).toBe('1/3');
    act(() => bar().next());
    const { from, to } = editor.state.selection;
    // The second "x" of "one x two x three x", counted from the paragraph's start.
    expect([count(), from, to, editor.state.doc.textBetween(from, to)]).toEqual(['2/3', 11, 12, 'x']);
    act(() => bar().replaceAll());
    expect([count(), editor.getHTML()]).toEqual(['Not found', '<p>one  two  three </p>']);
  });

  it('replaces the current match, then the one that follows', () => {
    const editor = makeEditor('<p>x1 <strong>x2</strong> x3</p>');
    const { bar, count } = openBar(editor);
    act(() => bar().setQuery('x'));
    act(() => bar().setReplacement(' yy '));
    act(() => bar().next());
    act(() => bar().replaceCurrent());
    expect(editor.getHTML()).toBe('<p>x1 <strong> yy 2</strong> x3</p>');
    expect(count()).toBe('2/2');
    act(() => bar().replaceCurrent());
    expect(count()).toBe('1/1');
    expect(editor.getHTML()).toBe('<p>x1 <strong> yy 2</strong>  yy 3</p>');
  });

  it('replaces every match in one undo step, and a replacement holding the query matches again', () => {
    const editor = makeEditor('<p>a b a c a</p>');
    const { bar, count } = openBar(editor);
    act(() => bar().setQuery('a'));
    act(() => bar().replaceAll());
    expect([editor.getHTML(), count()]).toEqual(['<p> b  c </p>', 'Not found']);
    act(() => {
      editor.commands.undo();
    });
    expect([editor.getHTML(), count()]).toEqual(['<p>a b a c a</p>', '1/3']);
    act(() => bar().setReplacement('aa'));
    act(() => bar().replaceCurrent());
    expect([editor.getHTML(), count()]).toEqual(['<p>aa b a c a</p>', '1/4']);
  });

  it.each([
    ['replace all', (bar: ReturnType<typeof openBar>['bar']) => bar().replaceAll()],
    ['replace the only match', (bar: ReturnType<typeof openBar>['bar']) => bar().replaceCurrent()],
  ])('warns once %s leaves nothing to find', (_name, replace) => {
    const editor = makeEditor('<p>a x b</p>');
    const { bar, count } = openBar(editor);
    act(() => bar().setQuery('x'));
    act(() => replace(bar));
    expect([count(), bar().notFound, editor.getHTML()]).toEqual(['Not found', true, '<p>a  b</p>']);
  });

  describe('in a long note, searched once the typing pauses', () => {
    // Long enough that a search waits for a pause; "y" is at the end, after every "x".
    const longNote = () => makeEditor(`<p>${'x '.repeat(130_000)}y</p><p>x y</p>`);
    afterEach(() => {
      vi.useRealTimers();
    });

    it('shows the last query\'s matches while keys come, then the new ones after the pause', () => {
      vi.useFakeTimers();
      const editor = longNote();
      const { bar, count } = openBar(editor);
      act(() => bar().setQuery('x'));
      act(() => vi.advanceTimersByTime(200));
      expect(count()).toBe('1/130001');
      act(() => bar().setQuery('y'));
      expect(count()).toBe('1/130001');
      act(() => vi.advanceTimersByTime(200));
      expect(count()).toBe('1/2');
    });

    it.each([
      ['a step', (bar: ReturnType<typeof openBar>['bar']) => bar().next(), '2/2', '<p>x y</p>'],
      ['replace all', (bar: ReturnType<typeof openBar>['bar']) => bar().replaceAll(), 'Not found', '<p>x z</p>'],
    ])('%s before the pause acts on the query as typed', (_name, act0, expectedCount, lastParagraph) => {
      vi.useFakeTimers();
      const editor = longNote();
      const { bar, count } = openBar(editor);
      act(() => bar().setQuery('x'));
      act(() => vi.advanceTimersByTime(200));
      act(() => bar().setQuery('y'));
      act(() => bar().setReplacement('z'));
      act(() => act0(bar));
      expect(count()).toBe(expectedCount);
      expect(editor.getHTML().endsWith(lastParagraph)).toBe(true);
      // Every x is still there.
      expect(findMatches(editor.state.doc, 'x', false)).toHaveLength(130_001);
    });

    it('an edit of the note during the pause searches at once, on the changed text', () => {
      vi.useFakeTimers();
      const editor = longNote();
      const { bar, count } = openBar(editor);
      act(() => bar().setQuery('y'));
      act(() => {
        editor.view.dispatch(editor.state.tr.insertText('y', 1));
      });
      expect(count()).toBe('1/3');
    });
  });
});
