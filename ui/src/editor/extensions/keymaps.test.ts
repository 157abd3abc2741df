import type { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../host/fakeHost';
import { caretAfter, makeEditor, pressKey, typeText } from '../../test-support/editorHarness';
import { WAIT_BOUND_MS } from '../../test-support/waitBound';

let editor: Editor | null = null;
let host: FakeHost | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
  host?.restore();
  host = null;
});

const CODE = '<p>before</p><pre><code>line one\nline two</code></pre><p>after</p>';

function selectedText(e: Editor): string {
  const { from, to } = e.state.selection;
  return e.state.doc.textBetween(from, to, '\n');
}

describe('keys decided before the framework', () => {
  it('Ctrl+A inside a code block selects its text, also when pressed again', () => {
    editor = makeEditor(CODE);
    caretAfter(editor, 'line one');
    expect(pressKey(editor, 'a', { ctrl: true })).toBe(true);
    expect(selectedText(editor)).toBe('line one\nline two');
    pressKey(editor, 'A', { ctrl: true, shift: true });
    expect(selectedText(editor)).toBe('line one\nline two');
  });

  it('Ctrl+A outside a code block selects the whole document', () => {
    editor = makeEditor(CODE);
    caretAfter(editor, 'before');
    pressKey(editor, 'a', { ctrl: true });
    expect(editor.state.selection.from).toBe(0);
    expect(editor.state.selection.to).toBe(editor.state.doc.content.size);
  });

  it('Ctrl+C inside a code block copies the selection through the native clipboard', async () => {
    const written: unknown[] = [];
    host = installFakeHost({ write_clipboard_text: ({ text }) => void written.push(text) });
    editor = makeEditor(CODE);
    caretAfter(editor, 'line one');
    pressKey(editor, 'a', { ctrl: true });
    expect(pressKey(editor, 'c', { ctrl: true })).toBe(true);
    await vi.waitFor(() => expect(written).toEqual(['line one\nline two']), WAIT_BOUND_MS);
  });

  it('Ctrl+C with an empty selection, or outside code, goes on to the web view', () => {
    host = installFakeHost({});
    editor = makeEditor(CODE);
    caretAfter(editor, 'line one');
    expect(pressKey(editor, 'c', { ctrl: true })).toBe(false);
    caretAfter(editor, 'before');
    editor.commands.setTextSelection({ from: 1, to: 4 });
    expect(pressKey(editor, 'c', { ctrl: true })).toBe(false);
    expect(host.calls).toEqual([]);
  });

  it('a failed code copy is logged and keeps the selection', async () => {
    host = installFakeHost({
      write_clipboard_text: () => {
        throw 'The clipboard is not available';
      },
    });
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    editor = makeEditor(CODE);
    caretAfter(editor, 'line one');
    pressKey(editor, 'a', { ctrl: true });
    pressKey(editor, 'c', { ctrl: true });
    await vi.waitFor(() => expect(log).toHaveBeenCalledWith('Copy failed:', 'The clipboard is not available'), WAIT_BOUND_MS);
    expect(selectedText(editor)).toBe('line one\nline two');
  });

  it.each([1, 2, 3, 4])('Ctrl+%i toggles a heading of that level', (level) => {
    editor = makeEditor('<p>t</p>');
    caretAfter(editor, 't');
    pressKey(editor, String(level), { ctrl: true });
    expect(editor.getHTML()).toBe(`<h${level}>t</h${level}><p></p>`);
    pressKey(editor, String(level), { ctrl: true });
    expect(editor.getHTML()).toBe('<p>t</p><p></p>');
  });
});

describe('keys of the enabled types', () => {
  it.each<[string, string, { ctrl?: boolean; shift?: boolean; alt?: boolean }, string]>([
    ['bold', 'b', { ctrl: true }, '<p><strong>word</strong></p>'],
    ['italic', 'i', { ctrl: true }, '<p><em>word</em></p>'],
    ['underline', 'u', { ctrl: true }, '<p><u>word</u></p>'],
    ['strike', 's', { ctrl: true, shift: true }, '<p><s>word</s></p>'],
    ['inline code', 'e', { ctrl: true }, '<p><code>word</code></p>'],
    ['superscript', '.', { ctrl: true }, '<p><sup>word</sup></p>'],
    ['subscript', ',', { ctrl: true }, '<p><sub>word</sub></p>'],
    ['highlight', 'h', { ctrl: true, shift: true }, '<p><mark>word</mark></p>'],
    ['heading by Ctrl+Alt', '2', { ctrl: true, alt: true }, '<h2>word</h2><p></p>'],
    ['code block', 'c', { ctrl: true, alt: true }, '<pre class="code-block"><code>word</code></pre><p></p>'],
    ['quote', 'b', { ctrl: true, shift: true }, '<blockquote><p>word</p></blockquote><p></p>'],
    ['bullet list', '8', { ctrl: true, shift: true }, '<ul><li><p>word</p></li></ul><p></p>'],
    ['ordered list', '7', { ctrl: true, shift: true }, '<ol><li><p>word</p></li></ol><p></p>'],
    ['centre', 'e', { ctrl: true, shift: true }, '<p style="text-align: center;">word</p>'],
    ['justify', 'j', { ctrl: true, shift: true }, '<p style="text-align: justify;">word</p>'],
  ])('%s', (_name, key, modifiers, html) => {
    editor = makeEditor('<p>word</p>');
    editor.commands.setTextSelection({ from: 1, to: 5 });
    pressKey(editor, key, modifiers);
    expect(editor.getHTML()).toBe(html);
  });

  it.each<[string, string, string, { ctrl?: boolean; shift?: boolean }, string]>([
    ['inline code on a linked word keeps the link', '<p><a href="https://tmux.github.io/">tmux</a></p>', 'e', { ctrl: true }, '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://tmux.github.io/"><code>tmux</code></a></p>'],
    ['bold on inline code keeps the code', '<p><code>sudo</code></p>', 'b', { ctrl: true }, '<p><strong><code>sudo</code></strong></p>'],
    ['strike on inline code keeps the code', '<p><code>rm</code></p>', 's', { ctrl: true, shift: true }, '<p><code><s>rm</s></code></p>'],
    ['underline, which Markdown cannot write on code, is not put on it', '<p><code>x</code></p>', 'u', { ctrl: true }, '<p><code>x</code></p>'],
  ])('%s', (_name, html, key, modifiers, out) => {
    editor = makeEditor(html);
    editor.commands.setTextSelection({ from: 1, to: editor.state.doc.firstChild!.content.size + 1 });
    pressKey(editor, key, modifiers);
    expect(editor.getHTML()).toBe(out);
  });

  it('three Enters in a code block stay in it; Shift+Enter leaves it', () => {
    editor = makeEditor('<pre><code>x</code></pre>');
    caretAfter(editor, 'x');
    for (let i = 0; i < 3; i += 1) pressKey(editor, 'Enter');
    expect(editor.getHTML()).toBe('<pre class="code-block"><code>x\n\n\n</code></pre><p></p>');
    pressKey(editor, 'Enter', { shift: true });
    typeText(editor, 'out');
    expect(editor.getHTML()).toBe('<pre class="code-block"><code>x\n\n\n</code></pre><p>out</p><p></p>');
  });

  it('Shift+Enter outside code is a hard break, and marks continue after it', () => {
    editor = makeEditor('<p><strong>a</strong></p>');
    caretAfter(editor, 'a');
    pressKey(editor, 'Enter', { shift: true });
    typeText(editor, 'b');
    expect(editor.getHTML()).toBe('<p><strong>a</strong><br><strong>b</strong></p>');
  });

  it('Backspace in an empty code block turns it into a paragraph', () => {
    editor = makeEditor('<p>a</p><pre><code></code></pre><p>b</p>');
    editor.commands.setTextSelection(4);
    pressKey(editor, 'Backspace');
    expect(editor.getHTML()).toBe('<p>a</p><p></p><p>b</p>');
  });

  it('Tab and Shift+Tab indent and outdent a list item', () => {
    editor = makeEditor('<ul><li><p>a</p></li><li><p>b</p></li></ul><p></p>');
    caretAfter(editor, 'b');
    pressKey(editor, 'Tab');
    expect(editor.getHTML()).toBe('<ul><li><p>a</p><ul><li><p>b</p></li></ul></li></ul><p></p>');
    pressKey(editor, 'Tab', { shift: true });
    expect(editor.getHTML()).toBe('<ul><li><p>a</p></li><li><p>b</p></li></ul><p></p>');
  });

  it('undo takes back typing and redo brings it back; a load is no step', () => {
    editor = makeEditor('<p>start</p>');
    caretAfter(editor, 'start');
    typeText(editor, ' more');
    pressKey(editor, 'z', { ctrl: true });
    expect(editor.getHTML()).toBe('<p>start</p>');
    expect(editor.can().undo()).toBe(false);
    pressKey(editor, 'y', { ctrl: true });
    expect(editor.getHTML()).toBe('<p>start more</p>');
    pressKey(editor, 'z', { ctrl: true });
    pressKey(editor, 'z', { ctrl: true, shift: true });
    expect(editor.getHTML()).toBe('<p>start more</p>');
  });
});
