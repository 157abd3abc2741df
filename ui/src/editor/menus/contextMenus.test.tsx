import type { Editor as TiptapEditor } from '@tiptap/core';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../host/fakeHost';
import { useNoteStore } from '../../stores/noteStore';
import { resetStores } from '../../stores/resetStores';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import Editor from '../Editor';
import { installLayoutStubs } from '../../test-support/editorHarness';

let host: FakeHost;
let clipboard: string;
let writes: string[];

function open(html: string): TiptapEditor {
  useWorkspaceStore.setState({ workspacePath: '/w' });
  useNoteStore.setState({
    currentNote: { id: 'n', title: 't', tags: [], verified: false, favorite: false, created: '', updated: '', file_path: 't.md' },
    currentContent: html,
  });
  render(<Editor />);
  return (document.querySelector('.editor-surface') as HTMLElement & { editor: TiptapEditor }).editor;
}

/** Selects `text` in the editor and on the page, then right-clicks on it. */
function rightClickOnSelected(editor: TiptapEditor, text: string) {
  let from = -1;
  editor.state.doc.descendants((node, pos) => {
    if (from < 0 && node.isText && node.text?.includes(text)) from = pos + (node.text.indexOf(text) ?? 0);
  });
  act(() => void editor.commands.setTextSelection({ from, to: from + text.length }));
  const { node, offset } = editor.view.domAtPos(from);
  const textNode = node.nodeType === Node.TEXT_NODE ? node : node.childNodes[offset];
  const start = node.nodeType === Node.TEXT_NODE ? offset : 0;
  window.getSelection()?.setBaseAndExtent(textNode, start, textNode, start + text.length);
  fireEvent.contextMenu(textNode.parentElement as Element, { clientX: 40, clientY: 50 });
}

function rightClickAt(element: Element) {
  window.getSelection()?.removeAllRanges();
  fireEvent.contextMenu(element, { clientX: 40, clientY: 50 });
}

const menu = () => document.querySelector('.context-menu:not(.context-submenu)');
const item = (label: string) => screen.getByText(label).closest('.context-menu-item') as HTMLElement;
const labels = (el: Element | null) => [...(el?.querySelectorAll('.context-menu-item > span:first-child') ?? [])].map((s) => s.textContent);
const nextTurn = () => act(() => new Promise((r) => setTimeout(r, 0)));

beforeEach(() => {
  installLayoutStubs();
  resetStores();
  clipboard = '';
  writes = [];
  host = installFakeHost({
    write_clipboard_text: ({ text }) => {
      writes.push(text as string);
      clipboard = text as string;
    },
    read_clipboard_text: () => clipboard,
  });
});
afterEach(() => {
  cleanup();
  host.restore();
  vi.useRealTimers();
});

describe('routing a right click', () => {
  it('opens the text menu over selected text, with the fixed English entries', () => {
    const editor = open('<p>hello world</p>');
    rightClickOnSelected(editor, 'world');
    expect(menu()?.className).toBe('context-menu text-context-menu');
    expect(labels(menu())).toEqual(['Cut', 'Copy', 'Paste', 'Format', 'Paragraph']);
    expect([...(menu()?.querySelectorAll('.shortcut') ?? [])].map((s) => s.textContent)).toEqual(['Ctrl+X', 'Ctrl+C', 'Ctrl+V']);
  });

  it('opens the editor menu elsewhere on the surface, and none around it', () => {
    open('<p>hello</p>');
    rightClickAt(document.querySelector('.editor-surface p') as Element);
    expect(menu()?.className).toBe('context-menu');
    expect(labels(menu())).toEqual(['Paste', 'Select All', 'Undo', 'Redo']);
    fireEvent.keyDown(window, { key: 'Escape' });
    cleanup();
    open('<p>hello</p>');
    const event = fireEvent.contextMenu(document.querySelector('.editor-content') as Element);
    expect(event).toBe(true);
    expect(menu()).toBeNull();
  });
});

describe('the text menu', () => {
  it('cuts the selected text through the native clipboard', async () => {
    const editor = open('<p>hello world</p><p>next</p>');
    rightClickOnSelected(editor, 'world');
    await act(async () => void fireEvent.click(item('Cut')));
    expect(writes).toEqual(['world']);
    expect(editor.getHTML()).toBe('<p>hello </p><p>next</p>');
    expect(menu()).toBeNull();
  });

  it('copies blocks joined by line feeds, from the selection saved when it opened', async () => {
    const editor = open('<p>one</p><p>two</p>');
    rightClickOnSelected(editor, 'one');
    act(() => void editor.commands.setTextSelection({ from: 1, to: 9 }));
    rightClickOnSelected(editor, 'tw');
    act(() => void editor.commands.setTextSelection({ from: 2, to: 7 }));
    await act(async () => void fireEvent.click(item('Copy')));
    expect(writes).toEqual(['tw']);
    expect(editor.getHTML()).toBe('<p>one</p><p>two</p>');
  });

  it('keeps the menu, the text and the selection when the clipboard refuses', async () => {
    host.on('write_clipboard_text', () => {
      throw 'The clipboard is not available';
    });
    const editor = open('<p>hello world</p>');
    rightClickOnSelected(editor, 'world');
    await act(async () => void fireEvent.click(item('Cut')));
    expect(editor.getHTML()).toBe('<p>hello world</p>');
    expect(menu()).not.toBeNull();
  });

  it.each<[string, string, string]>([
    ['HTML as formatted content', '<b>bold</b> text', '<p>a<strong>bold</strong> textb</p>'],
    ['plain lines as paragraphs', 'one\ntwo', '<p>aone</p><p>twob</p>'],
  ])('pastes %s', async (_name, text, html) => {
    const editor = open('<p>ab</p>');
    clipboard = text;
    act(() => void editor.commands.setTextSelection(2));
    rightClickAt(document.querySelector('.editor-surface p') as Element);
    await act(async () => void fireEvent.click(item('Paste')));
    expect(editor.getHTML()).toBe(html);
    expect(menu()).toBeNull();
  });

  it('logs a failed paste, inserts nothing and closes all the same', async () => {
    host.on('read_clipboard_text', () => {
      throw 'The clipboard holds no text';
    });
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const editor = open('<p>ab</p>');
    rightClickOnSelected(editor, 'a');
    await act(async () => void fireEvent.click(item('Paste')));
    expect(log).toHaveBeenCalledWith('Paste failed:', 'The clipboard holds no text');
    expect(editor.getHTML()).toBe('<p>ab</p>');
    expect(menu()).toBeNull();
  });

  it('toggles marks and alignment from submenus that stay open and show the state', async () => {
    const editor = open('<p>hello</p>');
    rightClickOnSelected(editor, 'hello');
    fireEvent.mouseEnter(item('Format'));
    const submenu = () => document.querySelector('.context-submenu');
    expect(labels(submenu())).toEqual(['Bold', 'Italic', 'Underline', 'Strikethrough', 'Superscript', 'Subscript']);
    fireEvent.click(item('Bold'));
    expect(editor.getHTML()).toBe('<p><strong>hello</strong></p>');
    expect(item('Bold').className).toBe('context-menu-item selected');
    expect(item('Bold').querySelector('.check')?.textContent).toBe('✓');
    fireEvent.mouseLeave(item('Format'));
    fireEvent.mouseEnter(item('Paragraph'));
    fireEvent.click(item('Align Center'));
    expect(editor.getHTML()).toBe('<p style="text-align: center;"><strong>hello</strong></p>');
    expect(item('Align Center').className).toBe('context-menu-item selected');
    expect(menu()).not.toBeNull();
  });

  it('closes a submenu 100 ms after the pointer leaves, unless it comes back', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const editor = open('<p>hello</p>');
    rightClickOnSelected(editor, 'hello');
    const submenu = () => document.querySelector('.context-submenu');
    fireEvent.mouseEnter(item('Format'));
    fireEvent.mouseLeave(item('Format'));
    await act(() => vi.advanceTimersByTimeAsync(90));
    fireEvent.mouseEnter(submenu() as Element);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(submenu()).not.toBeNull();
    fireEvent.mouseLeave(submenu() as Element);
    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(submenu()).toBeNull();
  });
});

describe('the editor menu', () => {
  it('selects the whole document, also from inside a code block, and closes', () => {
    const editor = open('<p>a</p><pre><code>code</code></pre>');
    act(() => void editor.commands.setTextSelection(5));
    rightClickAt(document.querySelector('.editor-surface code') as Element);
    fireEvent.click(item('Select All'));
    expect(editor.state.selection.from).toBe(0);
    expect(editor.state.selection.to).toBe(editor.state.doc.content.size);
    expect(menu()).toBeNull();
  });

  it('undoes and redoes', () => {
    const editor = open('<p>a</p>');
    act(() => void editor.chain().focus('end').insertContent('b').run());
    rightClickAt(document.querySelector('.editor-surface p') as Element);
    fireEvent.click(item('Undo'));
    expect(editor.getHTML()).toBe('<p>a</p>');
    rightClickAt(document.querySelector('.editor-surface p') as Element);
    fireEvent.click(item('Redo'));
    expect(editor.getHTML()).toBe('<p>ab</p>');
  });

  it('closes with every other layer on a click outside, but not on a click inside', async () => {
    open('<p>a</p>');
    rightClickAt(document.querySelector('.editor-surface p') as Element);
    await nextTurn();
    fireEvent.click(menu() as Element);
    expect(menu()).not.toBeNull();
    fireEvent.click(document.querySelector('.editor-surface') as Element);
    expect(menu()).toBeNull();
  });
});
