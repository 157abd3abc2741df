import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useNoteStore } from '../../stores/noteStore';
import { resetStores } from '../../stores/resetStores';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { makeEditor } from '../../test-support/editorHarness';
import { clearOpenEditor, setOpenEditor } from '../openEditor';
import Outline, { WHOLE_LIST_MAX } from './Outline';
import { outlineEntries } from './outlineEntries';
import { OutlineTracker } from './outlineTracker';

afterEach(() => {
  cleanup();
  resetStores();
  document.body.replaceChildren();
});

describe('outline entries', () => {
  it.each([
    ['none', '<p>text</p>', []],
    ['plain text of formatted headings', '<h1>A <strong>b</strong></h1><h3> c </h3>', [[1, 'A b', 0], [3, 'c', 1]]],
    ['empty headings counted, not listed', '<h2></h2><h2>  </h2><h4>d</h4>', [[4, 'd', 2]]],
    // Shown as paragraphs by the editor: neither listed nor counted.
    ['levels 5 and 6', '<h5>five</h5><h6>six</h6><h2>two</h2>', [[2, 'two', 0]]],
  ])('%s', (_name, html, expected) => {
    expect(outlineEntries(html).map((e) => [e.level, e.text, e.index])).toEqual(expected);
  });
});

describe('outline panel', () => {
  it('says when there are no headings, in the chosen language', () => {
    useWorkspaceStore.setState({ settings: { ...useWorkspaceStore.getState().settings, language: 'en' } });
    useNoteStore.setState({ currentContent: '<p>x</p>' });
    render(<Outline />);
    expect(screen.getByText('No headings found')).toBeTruthy();
    act(() => useWorkspaceStore.setState({ settings: { ...useWorkspaceStore.getState().settings, language: 'zh' } }));
    expect(screen.getByText('没有找到标题')).toBeTruthy();
  });

  it('scrolls the editor to the heading it shows and marks the entry', () => {
    // What the editor shows for "<h5>x</h5><h1></h1><h2>First</h2><h3>Second</h3>".
    const surface = document.body.appendChild(document.createElement('div'));
    surface.className = 'editor-surface';
    for (const [tag, text] of [['p', 'x'], ['h1', ''], ['h2', 'First'], ['h3', 'Second']]) {
      surface.appendChild(document.createElement(tag)).textContent = text;
    }
    const scrolled: string[] = [];
    Element.prototype.scrollIntoView = vi.fn(function (this: Element) {
      scrolled.push(this.textContent ?? '');
    });
    useNoteStore.setState({ currentContent: '<h5>x</h5><h1></h1><h2>First</h2><h3>Second</h3>' });
    render(<Outline />);
    const entry = (text: string) => screen.getByTitle(text);
    const second = entry('Second');
    expect(second.style.paddingLeft).toBe('32px');
    fireEvent.click(second);
    expect(scrolled).toEqual(['Second']);
    expect(second.className).toBe('outline-item h3 active');
    act(() => useNoteStore.setState({ currentContent: '<h1>a</h1><h1>b</h1><h2>c</h2>' }));
    expect(entry('c').className).toBe('outline-item h2 active');
  });
});

describe('a long outline', () => {
  // Headings of two levels, whose rows are 30 and 20 px high in the stubbed layout below.
  const headings = (count: number) => Array.from({ length: count }, (_, i) => (i % 2 ? `<h3>Part ${i}</h3>` : `<h2>Section ${i}</h2>`)).join('');
  const stubLayout = () => {
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const height = !this.classList.contains('outline-item') ? 0 : this.classList.contains('h3') ? 20 : 30;
      return { x: 0, y: 0, top: 0, left: 0, right: 0, bottom: height, width: 0, height, toJSON() {} } as DOMRect;
    });
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(500);
  };
  const rows = () => [...document.querySelector('.outline-content')!.children] as HTMLElement[];
  const titles = () => rows().filter((row) => row.classList.contains('outline-item')).map((row) => row.title);
  const spacers = () => rows().filter((row) => row.className === 'outline-spacer').map((row) => row.style.height);

  it('draws every row up to its bound', () => {
    stubLayout();
    useNoteStore.setState({ currentContent: headings(WHOLE_LIST_MAX) });
    render(<Outline />);
    expect(titles()).toHaveLength(WHOLE_LIST_MAX);
    expect(spacers()).toEqual([]);
  });

  it('beyond it, draws the rows near the visible part between spacers as high as the others, following the scrolling', () => {
    stubLayout();
    useNoteStore.setState({ currentContent: headings(1000) });
    render(<Outline />);
    // The view is 500 px high: its rows and a view's height more below (1000 px, 40 rows).
    expect(titles()).toEqual(Array.from({ length: 40 }, (_, i) => (i % 2 ? `Part ${i}` : `Section ${i}`)));
    expect(spacers()).toEqual(['0px', '24000px']);
    const content = document.querySelector('.outline-content') as HTMLElement;
    Object.defineProperty(content, 'scrollTop', { value: 5000, configurable: true });
    fireEvent.scroll(content);
    // A view's height above and below 5000..5500: rows 180 to 239.
    expect(titles()[0]).toBe('Section 180');
    expect(titles()).toHaveLength(60);
    expect(spacers()).toEqual(['4500px', '19000px']);
    const surface = document.body.appendChild(document.createElement('div'));
    surface.className = 'editor-surface';
    for (let i = 0; i < 1000; i += 1) surface.appendChild(document.createElement(i % 2 ? 'h3' : 'h2')).textContent = `${i}`;
    const scrolled: string[] = [];
    Element.prototype.scrollIntoView = vi.fn(function (this: Element) {
      scrolled.push(this.textContent ?? '');
    });
    fireEvent.click(screen.getByTitle('Part 201'));
    expect(scrolled).toEqual(['201']);
    expect(screen.getByTitle('Part 201').className).toBe('outline-item h3 active');
  });
});

describe('outline of the editor, followed edit by edit', () => {
  const NOTE = '<h1>Top</h1><p>one</p><h2>aa</h2><p>two</p><blockquote><h3>Quoted</h3></blockquote><h2></h2><p>three</p><h4>End</h4>';
  const at = (editor: Editor, text: string) => {
    let found = -1;
    editor.state.doc.descendants((node, pos) => {
      if (found < 0 && node.isText && node.text!.includes(text)) found = pos + node.text!.indexOf(text);
    });
    return found;
  };
  const select = (editor: Editor, from: number, to = from) =>
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));

  const EDITS: [string, (editor: Editor) => void, boolean][] = [
    ['typing in a paragraph', (e) => e.commands.insertContentAt(at(e, 'two'), 'x'), false],
    ['typing in a heading', (e) => e.commands.insertContentAt(at(e, 'Top') + 3, ' level'), true],
    ['the same letter again in a heading', (e) => e.commands.insertContentAt(at(e, 'aa') + 1, 'a'), true],
    ['a heading added before the others', (e) => e.commands.insertContentAt(0, '<h2>New</h2>'), true],
    ['a heading deleted', (e) => e.commands.deleteRange({ from: at(e, 'aa') - 1, to: at(e, 'aa') + 3 }), true],
    ['a heading emptied', (e) => e.commands.deleteRange({ from: at(e, 'End'), to: at(e, 'End') + 3 }), true],
    ['a heading split in two', (e) => { select(e, at(e, 'Top') + 1); e.commands.splitBlock(); }, true],
    ['a paragraph joined to the heading above', (e) => { select(e, at(e, 'one')); e.commands.joinBackward(); }, true],
    ['a paragraph turned into a heading', (e) => { select(e, at(e, 'three')); e.commands.setHeading({ level: 3 }); }, true],
    ['a heading in a quote renamed', (e) => e.commands.insertContentAt({ from: at(e, 'Quoted'), to: at(e, 'Quoted') + 6 }, 'Q'), true],
    ['a range over two headings replaced', (e) => e.commands.insertContentAt({ from: at(e, 'one'), to: at(e, 'Quoted') + 2 }, 'cut'), true],
    ['the whole note replaced', (e) => e.commands.setContent('<h3>Only</h3>'), true],
  ];

  it.each(EDITS)('%s', (_name, edit, changes) => {
    const editor = makeEditor(NOTE);
    const tracker = new OutlineTracker(editor.state.doc);
    const before = tracker.entries;
    edit(editor);
    expect(tracker.update(editor.state.doc)).toBe(changes);
    expect(tracker.entries).toEqual(new OutlineTracker(editor.state.doc).entries);
    if (!changes) expect(tracker.entries).toBe(before);
    // Undone, it is back where it started.
    editor.commands.undo();
    tracker.update(editor.state.doc);
    expect(tracker.entries).toEqual(before);
    editor.destroy();
  });

  it('follows one edit after another, and their undoing', () => {
    const editor = makeEditor(NOTE);
    const tracker = new OutlineTracker(editor.state.doc);
    for (const [name, edit] of EDITS.slice(0, -1)) {
      edit(editor);
      tracker.update(editor.state.doc);
      expect([name, tracker.entries]).toEqual([name, new OutlineTracker(editor.state.doc).entries]);
    }
    while (editor.can().undo()) {
      editor.commands.undo();
      tracker.update(editor.state.doc);
      expect(tracker.entries).toEqual(new OutlineTracker(editor.state.doc).entries);
    }
    editor.destroy();
  });

  it('keeps the entries an edit did not touch', () => {
    const editor = makeEditor(NOTE);
    const tracker = new OutlineTracker(editor.state.doc);
    const [top, aa, quoted, end] = tracker.entries;
    editor.commands.insertContentAt(at(editor, 'aa') + 2, 'b');
    tracker.update(editor.state.doc);
    expect(tracker.entries.map((e) => e.text)).toEqual(['Top', 'aab', 'Quoted', 'End']);
    expect([tracker.entries[0], tracker.entries[2], tracker.entries[3]]).toEqual([top, quoted, end]);
    expect(tracker.entries[0]).toBe(top);
    expect(tracker.entries[1]).not.toBe(aa);
    editor.destroy();
  });

  it('is what the panel lists while the editor is open, following its changes', () => {
    const editor = makeEditor('<h1>One</h1><p>x</p>');
    useNoteStore.setState({ currentContent: '<h2>stored</h2>' });
    act(() => setOpenEditor(editor));
    render(<Outline />);
    expect(screen.getByTitle('One').className).toBe('outline-item h1');
    act(() => void editor.commands.insertContentAt(editor.state.doc.content.size, '<h2>Two</h2>'));
    expect(screen.getByTitle('Two').className).toBe('outline-item h2');
    expect(screen.queryByTitle('stored')).toBeNull();
    act(() => clearOpenEditor(editor));
    expect(screen.getByTitle('stored')).toBeTruthy();
    editor.destroy();
  });
});
