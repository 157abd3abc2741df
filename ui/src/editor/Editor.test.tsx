import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../host/fakeHost';
import { FIND_IN_NOTE } from '../windowEvents';
import { useNoteStore } from '../stores/noteStore';
import { resetStores } from '../stores/resetStores';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { autosaveDelaySeconds } from './autosave';
import Editor from './Editor';
import { installLayoutStubs, typeText } from '../test-support/editorHarness';

const W = '/home/u/vardik-workspace';
const T = '2026-03-01T08:05:09.042Z';
let host: FakeHost;
let saved: string[];
let clipboard: string;

function openNote(html: string, { locked = false, interval = 30, strict = false } = {}) {
  useWorkspaceStore.setState({
    workspacePath: W,
    settings: { ...useWorkspaceStore.getState().settings, language: 'en', autoSaveInterval: interval },
  });
  useNoteStore.setState({
    currentNote: { id: 'n1', title: 'grep', tags: [], verified: false, favorite: false, created: T, updated: T, file_path: 'Linux/grep.md' },
    currentContent: html,
    isDirty: false,
    isLocked: locked,
  });
  render(strict ? <StrictMode><Editor /></StrictMode> : <Editor />);
  return surface();
}

const surface = () => document.querySelector('.editor-surface') as HTMLElement;
const notes = () => useNoteStore.getState();
const editorOf = () => (surface() as HTMLElement & { editor: import('@tiptap/core').Editor }).editor;

beforeEach(() => {
  installLayoutStubs();
  resetStores();
  saved = [];
  clipboard = '';
  host = installFakeHost({
    save_note: ({ content }) => void saved.push(content as string),
    write_clipboard_text: ({ text }) => void (clipboard = text as string),
    read_clipboard_text: () => clipboard,
  });
});
afterEach(() => {
  cleanup();
  host.restore();
  vi.useRealTimers();
});

describe('the surface', () => {
  it('shows a placeholder while no note is open', () => {
    useWorkspaceStore.setState({ settings: { ...useWorkspaceStore.getState().settings, language: 'en' } });
    render(<Editor />);
    expect(screen.getByRole('heading').textContent).toBe('No note selected');
    expect(document.querySelector('.editor-placeholder p')?.textContent).toBe('Search notes...');
    expect(surface()).toBeNull();
    // Ctrl+S is still taken from the page, and there is nothing to save.
    expect(fireEvent.keyDown(window, { key: 's', ctrlKey: true })).toBe(false);
    expect(saved).toEqual([]);
  });

  it('mounts into the scroll container with its class and attributes, and is not dirty after loading', () => {
    const el = openNote('<h2>Title</h2>', { strict: true });
    expect(el.parentElement?.className).toBe('editor-content');
    expect(document.querySelectorAll('.editor-surface')).toHaveLength(1);
    for (const [name, value] of [['spellcheck', 'false'], ['autocorrect', 'off'], ['autocapitalize', 'off'], ['autocomplete', 'off']]) {
      expect(el.getAttribute(name)).toBe(value);
    }
    // The load added the trailing paragraph without raising a change.
    expect(editorOf().getHTML()).toBe('<h2>Title</h2><p></p>');
    act(() => void editorOf().commands.setTextSelection(3));
    expect(notes()).toMatchObject({ isDirty: false, currentContent: '<h2>Title</h2>' });
  });

  it('shows the placeholder text in an empty note until the first character', () => {
    const el = openNote('');
    const paragraph = el.querySelector('p') as HTMLElement;
    expect(paragraph.className).toBe('is-empty is-editor-empty');
    expect(paragraph.getAttribute('data-placeholder')).toBe('Start typing...');
    act(() => void editorOf().commands.insertContent('x'));
    expect(el.querySelector('p')?.className).toBe('');
  });

  it('marks the note dirty at a change and serialises it only when the content is read', () => {
    openNote('<p>a</p>');
    const getHTML = vi.spyOn(editorOf(), 'getHTML');
    act(() => void editorOf().chain().focus('end').insertContent(' b').run());
    act(() => void editorOf().chain().insertContent(' c').run());
    expect(notes().isDirty).toBe(true);
    expect(getHTML).not.toHaveBeenCalled();
    expect(notes().takeContent()).toBe('<p>a b c</p>');
    expect(notes().takeContent()).toBe('<p>a b c</p>');
    expect(getHTML).toHaveBeenCalledTimes(1);
  });

  it('hands edits not read yet to the store when the editor goes away', () => {
    openNote('<p>a</p>');
    act(() => void editorOf().chain().focus('end').insertContent(' b').run());
    cleanup();
    expect(notes()).toMatchObject({ isDirty: true, currentContent: '<p>a b</p>' });
  });

  it('opens a body with markup the schema cannot hold as Markdown: that block alone shows as it can, and nothing is changed', async () => {
    const body = '# before\n\n<math><mtext><table><mglyph><style><img src=x>\n\n<div>\n<ol></ol>\n</div>\n\nafter';
    host.restore();
    host = installFakeHost({ read_note: () => ({ raw: body }), save_note: ({ content }) => void saved.push(content as string) });
    useWorkspaceStore.setState({ workspacePath: W, settings: { ...useWorkspaceStore.getState().settings, language: 'en' } });
    await act(() => useNoteStore.getState().openNote('Linux/grep.md', W));
    render(<Editor />);
    const el = surface();
    expect(el.querySelector('h1')?.textContent).toBe('before');
    expect([...el.querySelectorAll('p')].map((p) => p.textContent)).toContain('after');
    expect(el.querySelector('table, img')).toBeNull();
    expect(notes().isDirty).toBe(false);
  });

  it('shows a locked note read-only, with a notice and no formatting', () => {
    const el = openNote('<p>cipher</p>', { locked: true });
    expect(screen.getByRole('status').textContent).toBe(
      'This note is locked. Its body is shown read-only and is never saved from here.',
    );
    expect(el.getAttribute('contenteditable')).toBe('false');
    const buttons = document.querySelectorAll<HTMLButtonElement>('.editor-toolbar button');
    expect([...buttons].every((b) => b.disabled)).toBe(true);
  });
});

describe('the focus', () => {
  it('goes to the find bar at once on Ctrl+F, and the later take of the editor leaves it there', () => {
    vi.useFakeTimers();
    const el = openNote('<p>find me</p>');
    act(() => {
      fireEvent.keyDown(el, { key: 'f', ctrlKey: true });
      window.dispatchEvent(new Event(FIND_IN_NOTE));
    });
    const input = document.querySelector('.editor-find-input');
    // No timer and no frame: keys typed next must land in the input.
    expect(document.activeElement).toBe(input);
    act(() => void vi.advanceTimersByTime(500));
    expect(document.activeElement).toBe(input);
  });

  it('is taken back 100 ms after opening when it was lost without the user', () => {
    vi.useFakeTimers();
    const el = openNote('<p>text</p>');
    expect(document.activeElement).toBe(el);
    act(() => el.blur());
    act(() => void vi.advanceTimersByTime(100));
    expect(document.activeElement).toBe(el);
  });
});

describe('opening', () => {
  it.each([
    ['ending in inline code', '<h1>tar</h1><p><code>tar xf a.tar</code></p>', '<h1>xtar</h1><p><code>tar xf a.tar</code></p>'],
    ['of one code span', '<p><code>ls -la</code></p>', '<p>x<code>ls -la</code></p>'],
    ['starting in bold', '<p><strong>Note:</strong> y</p>', '<p>x<strong>Note:</strong> y</p>'],
  ])('a note %s takes what is typed first as plain text at its start, also after the later focus', (_name, html, typed) => {
    vi.useFakeTimers();
    const el = openNote(html);
    act(() => el.blur());
    act(() => void vi.advanceTimersByTime(100));
    act(() => typeText(editorOf(), 'x'));
    expect(editorOf().getHTML()).toBe(typed);
  });
});

describe('saving', () => {
  it.each<[unknown, number]>([[5, 10], [0, 30], [undefined, 30], [300, 300], [600, 600], ['45', 45], ['abc', 30], [-5, 10]])(
    'an interval of %j waits %i s',
    (interval, seconds) => {
      expect(autosaveDelaySeconds(interval)).toBe(seconds);
    },
  );

  it('autosaves the whole delay after the last change, and only a dirty note', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    openNote('<p>a</p>', { interval: 5 });
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(saved).toEqual([]);
    act(() => void editorOf().chain().focus('end').insertContent('b').run());
    await act(() => vi.advanceTimersByTimeAsync(8_000));
    act(() => void editorOf().chain().focus('end').insertContent('c').run());
    await act(() => vi.advanceTimersByTimeAsync(9_000));
    expect(saved).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(saved).toHaveLength(1);
    expect(saved[0].endsWith('\n---\nabc\n')).toBe(true);
    expect(notes().isDirty).toBe(false);
  });

  it('Ctrl+S saves also without a change; Ctrl+Shift+S is strike', async () => {
    openNote('<p>word</p>');
    await act(async () => void fireEvent.keyDown(window, { key: 's', ctrlKey: true }));
    expect(saved).toHaveLength(1);
    act(() => void editorOf().commands.setTextSelection({ from: 1, to: 5 }));
    await act(async () => void fireEvent.keyDown(surface(), { key: 'S', keyCode: 83, ctrlKey: true, shiftKey: true }));
    expect(saved).toHaveLength(1);
    expect(editorOf().getHTML()).toBe('<p><s>word</s></p>');
  });
});

describe('toolbar dropdowns', () => {
  const button = (label: string) => screen.getByRole('button', { name: label });

  it('apply a colour to the text selected when the dropdown opened', () => {
    openNote('<p>one two</p>');
    const editor = editorOf();
    act(() => void editor.commands.setTextSelection({ from: 1, to: 4 }));
    fireEvent.click(button('Text Color'));
    expect(button('Text Color').className).toContain('active');
    act(() => void editor.commands.setTextSelection(7));
    fireEvent.click(screen.getByRole('button', { name: '#ff0000' }));
    expect(editor.getHTML()).toBe('<p><span style="color: rgb(255, 0, 0);">one</span> two</p>');
    expect(document.querySelector('.toolbar-dropdown')).toBeNull();
    act(() => void editor.commands.setTextSelection({ from: 1, to: 4 }));
    fireEvent.click(button('Text Color'));
    fireEvent.click(screen.getByRole('button', { name: /Default/ }));
    expect(editor.getHTML()).toBe('<p>one two</p>');
  });

  it('set and remove a highlight colour and a font size, marking the current size', () => {
    openNote('<p>one</p>');
    const editor = editorOf();
    act(() => void editor.commands.setTextSelection({ from: 1, to: 4 }));
    fireEvent.click(button('Background Color'));
    fireEvent.click(screen.getByRole('button', { name: '#ffff00' }));
    fireEvent.click(button('Font Size'));
    fireEvent.click(screen.getByRole('button', { name: '18' }));
    expect(editor.getHTML()).toBe(
      '<p><mark data-color="#ffff00" style="background-color: rgb(255, 255, 0); color: inherit;"><span data-font-size="18px" style="font-size: 18px;">one</span></mark></p>',
    );
    fireEvent.click(button('Font Size'));
    expect(screen.getByRole('button', { name: '18' }).className).toBe('color-dropdown-item selected');
    fireEvent.click(screen.getByRole('button', { name: 'Default' }));
    fireEvent.click(button('Background Color'));
    fireEvent.click(screen.getByRole('button', { name: /No Highlight/ }));
    expect(editor.getHTML()).toBe('<p>one</p>');
  });

  it('close on Escape and on a click outside from the next turn, not on a click inside', async () => {
    openNote('<p>one</p>');
    const dropdown = () => document.querySelector('.toolbar-dropdown');
    fireEvent.click(button('Font Size'));
    await act(() => new Promise((r) => setTimeout(r, 0)));
    fireEvent.click(dropdown() as Element);
    expect(dropdown()).not.toBeNull();
    fireEvent.click(document.body);
    expect(dropdown()).toBeNull();
    fireEvent.click(button('Text Color'));
    fireEvent.click(button('Font Size'));
    expect(dropdown()?.className).toBe('toolbar-dropdown font-size-dropdown');
    await act(() => new Promise((r) => setTimeout(r, 0)));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(dropdown()).toBeNull();
  });
});
