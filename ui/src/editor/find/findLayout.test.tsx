// Highlights and markers in a note that is laid out: jsdom lays nothing out, so each top-level
// block is given a box, one under the other, and the scroll area a height.
import { Editor, Extension, type AnyExtension } from '@tiptap/core';
import { Plugin } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { act, fireEvent, render, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installLayoutStubs } from '../../test-support/editorHarness';
import { activeMarked, firstPainted, installHighlightRegistry, paintedTexts } from '../../test-support/highlightRegistry';
import { PARSE_OPTIONS } from '../content';
import { editorExtensions } from '../extensions';
import { FIND_IN_NOTE } from '../../windowEvents';
import { FindMarkers } from './FindBar';
import { MATCH_HIGHLIGHT } from './findHighlight';
import { needleOf, scanDocument } from './findMatches';
import { layoutMarkers } from './markerLayout';
import { useFindBar } from './useFindBar';

const editors: Editor[] = [];
let removeRegistry = () => {};
beforeEach(() => {
  removeRegistry = installHighlightRegistry();
});
afterEach(() => {
  editors.splice(0).forEach((e) => e.destroy());
  document.body.replaceChildren();
  removeRegistry();
  vi.restoreAllMocks();
});

const box = (top: number, height: number) => ({ x: 0, y: top, left: 0, right: 100, top, bottom: top + height, width: 100, height, toJSON() {} }) as DOMRect;

/** A note whose top-level blocks are `blockHeight` high each, in a scroll area `viewHeight` high. */
function laidOut(html: string, { blockHeight = 20, viewHeight = 100, heights = [] as number[], extensions = [] as AnyExtension[] } = {}) {
  installLayoutStubs();
  const editor = new Editor({
    element: document.createElement('div'),
    extensions: [...editorExtensions({ placeholder: '' }), ...extensions],
    content: html,
    parseOptions: PARSE_OPTIONS,
    injectCSS: false,
  });
  editors.push(editor);
  const container = document.body.appendChild(document.createElement('div'));
  container.appendChild(editor.view.dom.parentElement!);
  const blocks = () => [...editor.view.dom.children];
  const heightOf = (i: number) => heights[i] ?? blockHeight;
  const topOf = (i: number) => blocks().slice(0, i).reduce((sum, _b, j) => sum + heightOf(j), 0);
  const contentHeight = () => topOf(blocks().length);
  Object.defineProperty(container, 'clientHeight', { get: () => viewHeight });
  Object.defineProperty(container, 'scrollHeight', { get: contentHeight });
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    if (this === container) return box(0, viewHeight);
    const i = blocks().indexOf(this);
    return i >= 0 ? box(topOf(i) - container.scrollTop, heightOf(i)) : box(0, 0);
  });
  Element.prototype.scrollTo ??= () => {};
  return { editor, container };
}

/** The find bar of `editor`, opened, with `query` typed. */
function searching(editor: Editor, container: HTMLElement, query: string) {
  const ref = { current: container };
  const hook = renderHook(() => useFindBar(editor, ref));
  act(() => {
    window.dispatchEvent(new Event(FIND_IN_NOTE));
  });
  act(() => hook.result.current.setQuery(query));
  return hook;
}

const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

// Paragraphs "m0 ..." .. "m{n-1} ...", each holding one match of "m".
const numbered = (n: number) => Array.from({ length: n }, (_, i) => `<p>m${i} ${'x'.repeat(60)}</p>`).join('');

describe('highlights in a laid-out note', () => {
  it('are drawn near what is shown, keep the active match, and follow scrolling', async () => {
    const { editor, container } = laidOut(numbered(200));
    const hook = searching(editor, container, 'm');
    const first = paintedTexts(editor);
    // Five blocks shown, a screen's worth either side: far fewer than the 200 matches.
    expect(first.length).toBeGreaterThan(5);
    expect(first.length).toBeLessThan(40);
    expect(first[0]).toBe('m*');

    // Going to the last match draws it, and the highlights near the top stay as they were.
    act(() => hook.result.current.previous());
    const afterStep = paintedTexts(editor);
    expect(afterStep.filter((t) => t.endsWith('*'))).toEqual(['m*']);
    expect(afterStep.length).toBe(first.length + 1);

    // Scrolled far down: the highlights move there.
    container.scrollTop = 150 * 20;
    fireEvent.scroll(container);
    await nextFrame();
    const from = editor.state.doc.resolve(firstPainted(editor)).parent.textContent;
    expect(Number(from.split(' ')[0].slice(1))).toBeGreaterThan(100);
    hook.unmount();
  });

  it('keep the active match on top once the matches come back after a part without any', async () => {
    const { editor, container } = laidOut(`${numbered(150)}${'<p>none</p>'.repeat(100)}`);
    const hook = searching(editor, container, 'm');
    const scrollTo = async (top: number) => {
      container.scrollTop = top;
      fireEvent.scroll(container);
      await nextFrame();
    };
    // No match near what is shown: only the active one, far above, stays registered.
    await scrollTo(220 * 20);
    expect([CSS.highlights.has(MATCH_HIGHLIGHT), paintedTexts(editor)]).toEqual([false, ['m*']]);
    // The matches are registered after it now, and are still painted under it.
    await scrollTo(0);
    expect(paintedTexts(editor).slice(0, 2)).toEqual(['m*', 'm']);
    hook.unmount();
  });

  it('give the registry new ranges only where they changed: none for a step or an edit elsewhere', () => {
    const { editor, container } = laidOut(numbered(200));
    const hook = searching(editor, container, 'm');
    const matches = () => CSS.highlights.get(MATCH_HIGHLIGHT)!;
    const painted = [...matches()];
    act(() => hook.result.current.next());
    // The ranges given are the very same objects, in the same highlight.
    const highlight = matches();
    expect([...highlight]).toEqual(painted);
    expect([...highlight].every((range, i) => range === painted[i])).toBe(true);
    expect([activeMarked(), paintedTexts(editor).slice(0, 2)]).toEqual([hook.result.current.matches.at(1), ['m', 'm*']]);
    // An edit far below the painted part leaves its text nodes as they were.
    act(() => {
      editor.view.dispatch(editor.state.tr.insertText('z', editor.state.doc.content.size - 1));
    });
    expect(matches()).toBe(highlight);
    expect([...highlight].every((range, i) => range === painted[i])).toBe(true);
    // One before the first match moves it in its text: that range alone is given anew, in place.
    act(() => {
      editor.view.dispatch(editor.state.tr.insertText('z', 1));
    });
    expect(matches()).toBe(highlight);
    const kept = [...highlight].filter((range) => painted.includes(range));
    expect([kept.length, highlight.size]).toEqual([painted.length - 1, painted.length]);
    expect(paintedTexts(editor).slice(0, 2)).toEqual(['m', 'm*']);
    hook.unmount();
  });

  it('are all drawn while the matches are few, however far from what is shown', () => {
    const { editor, container } = laidOut(numbered(300).replace(/<p>m(\d+) /g, (all, i) => (Number(i) % 10 === 0 ? all : `<p>k${i} `)));
    const hook = searching(editor, container, 'm');
    expect(paintedTexts(editor)).toHaveLength(30);
    hook.unmount();
  });

  it('change nothing in the note when painted in a run full of matches and stepped through', () => {
    const { editor, container } = laidOut(`<pre><code>${'line x\n'.repeat(40)}</code></pre><p>end</p>`);
    const changes: string[] = [];
    const observer = new MutationObserver((records) => records.forEach((r) => changes.push(r.type)));
    observer.observe(editor.view.dom, { subtree: true, childList: true, characterData: true, attributes: true });
    const hook = searching(editor, container, 'x');
    act(() => hook.result.current.next());
    act(() => hook.result.current.previous());
    observer.takeRecords().forEach((r) => changes.push(r.type));
    observer.disconnect();
    expect(paintedTexts(editor)).toEqual(['x*', ...Array(39).fill('x')]);
    expect(changes).toEqual([]);
    expect(editor.view.dom.querySelectorAll('[class*="find"]')).toHaveLength(0);
    hook.unmount();
  });

  it('ring the active match in a layer beside the note, placed by the text\'s boxes', async () => {
    const { editor, container } = laidOut(numbered(10));
    const lines = [box(40, 20), box(60, 20)].map((r, i) => ({ ...r, left: 300 * i + 10, right: 300 * i + 40, width: 30 }));
    vi.spyOn(Range.prototype, 'getClientRects').mockImplementation(() => Object.assign(lines, { item: (i: number) => lines[i] }) as unknown as DOMRectList);
    const hook = searching(editor, container, 'm');
    await nextFrame();
    const rings = () => [...container.querySelectorAll<HTMLElement>('.editor-find-ring')];
    // The layer is positioned in the scroll content, outside the editor's own elements.
    expect(rings().map((r) => [r.style.left, r.style.top, r.style.width, r.style.height])).toEqual([
      ['10px', '40px', '30px', '20px'],
      ['310px', '60px', '30px', '20px'],
    ]);
    expect(rings().every((r) => !editor.view.dom.contains(r) && r.parentElement!.parentElement === container)).toBe(true);
    lines.pop();
    // A step scrolls the match's first box to the middle of the view (100 high), once measured.
    const scrolls = vi.spyOn(container, 'scrollTo').mockImplementation(() => {});
    container.scrollTop = 30;
    act(() => hook.result.current.next());
    expect(scrolls).not.toHaveBeenCalled();
    await nextFrame();
    expect(rings()).toHaveLength(1);
    expect(scrolls.mock.calls).toEqual([[{ top: 30 + 40 - 50, behavior: 'smooth' }]]);
    // A search of its own does not scroll.
    act(() => hook.result.current.setQuery('m1'));
    await nextFrame();
    expect(scrolls).toHaveBeenCalledTimes(1);
    act(() => hook.result.current.close());
    expect(rings()).toHaveLength(0);
    hook.unmount();
  });
});

describe('markers', () => {
  const markersOf = (html: string, query: string, layout: Parameters<typeof laidOut>[1]) => {
    const { editor, container } = laidOut(html, layout);
    const matches = scanDocument(editor.state.doc, needleOf(query, false), false);
    return { markers: layoutMarkers(editor.view, container, matches), matches };
  };

  it('stand one for each match while the matches are fewer than the rows of the strip', () => {
    const { markers } = markersOf(numbered(10), 'm', { viewHeight: 100 });
    expect(markers.map((m) => [m.index, m.end, m.topPercent])).toEqual(Array.from({ length: 10 }, (_, i) => [i, i + 1, i * 10]));
  });

  it('stand by their blocks when an element that is no block stands among them', () => {
    // A widget before the first block, as the gap cursor draws one: a box of its own above it.
    const widget = Extension.create({
      name: 'widgetFirst',
      addProseMirrorPlugins: () => [
        new Plugin({ props: { decorations: (state) => DecorationSet.create(state.doc, [Decoration.widget(0, () => document.createElement('div'))]) } }),
      ],
    });
    const { markers } = markersOf(numbered(9), 'm', { viewHeight: 100, extensions: [widget] });
    expect(markers.map((m) => Math.round(m.topPercent))).toEqual(Array.from({ length: 9 }, (_, i) => (i + 1) * 10));
  });

  it('share a row once the matches outnumber the rows, and together cover every match', () => {
    const { markers, matches } = markersOf(numbered(300), 'm', { viewHeight: 50 });
    expect(markers.length).toBeLessThanOrEqual(50);
    expect(markers[0].index).toBe(0);
    markers.forEach((m, i) => expect(m.index).toBe(i === 0 ? 0 : markers[i - 1].end));
    expect(markers[markers.length - 1].end).toBe(matches.length);
  });

  it('are placed inside a tall block by the offset of the match in it', () => {
    const lines = Array.from({ length: 100 }, (_, i) => (i % 25 === 0 ? 'hit' : 'line')).join('\n');
    // A short paragraph, then a code block as tall as the rest of the note.
    const { markers } = markersOf(`<p>top</p><pre><code>${lines}</code></pre>`, 'hit', { heights: [20, 980], viewHeight: 200 });
    const tops = markers.map((m) => Math.round(m.topPercent));
    expect(tops[0]).toBe(2);
    expect(tops.every((top, i) => i === 0 || top > tops[i - 1] + 15)).toBe(true);
    expect(tops[3]).toBeGreaterThan(70);
  });

  it('mark the one holding the active match, and a click goes to its first match', async () => {
    const { editor, container } = laidOut(numbered(300), { viewHeight: 50 });
    const hook = searching(editor, container, 'm');
    await nextFrame();
    const view = render(<FindMarkers find={hook.result.current} />);
    const buttons = () => [...view.container.querySelectorAll('.editor-find-marker')];
    expect(buttons().length).toBeLessThanOrEqual(50);
    const second = hook.result.current.markers[1];
    fireEvent.click(buttons()[1]);
    expect(hook.result.current.activeIndex).toBe(second.index);
    view.rerender(<FindMarkers find={hook.result.current} />);
    expect(buttons().map((b) => b.classList.contains('is-active'))).toEqual(buttons().map((_b, i) => i === 1));
    hook.unmount();
  });
});
