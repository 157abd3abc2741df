import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useNoteStore } from '../../stores/noteStore';
import { resetStores } from '../../stores/resetStores';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import Outline from './Outline';
import { outlineEntries } from './outlineEntries';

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
