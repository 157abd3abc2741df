// Helpers for the editor's unit tests: a bare editor with the note extensions, typing through
// the same hooks the view uses for real key presses, and the layout calls jsdom lacks.
import { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { PARSE_OPTIONS } from '../editor/content';
import { editorExtensions } from '../editor/extensions';

/** jsdom draws nothing; the view asks for rectangles when it scrolls the selection into view. */
export function installLayoutStubs(): void {
  const empty = () => ({ x: 0, y: 0, top: 0, left: 0, right: 0, bottom: 0, width: 0, height: 0, toJSON() {} }) as DOMRect;
  const list = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
  Range.prototype.getBoundingClientRect ??= empty;
  Range.prototype.getClientRects ??= list;
  document.elementFromPoint ??= () => null;
  // The view builds one for a paste of plain text.
  globalThis.ClipboardEvent ??= class extends Event {
    clipboardData = null;
  } as unknown as typeof ClipboardEvent;
}

export function makeEditor(html: string, placeholder = 'Start typing...'): Editor {
  installLayoutStubs();
  return new Editor({
    element: document.body.appendChild(document.createElement('div')),
    extensions: editorExtensions({ placeholder }),
    content: html,
    parseOptions: PARSE_OPTIONS,
    injectCSS: false,
  });
}

/** Puts the caret at the end of the first text block whose text is `text` (or holds it). */
export function caretAfter(editor: Editor, text: string): void {
  let at = -1;
  editor.state.doc.descendants((node, pos) => {
    // A node without text (a line break, an image) takes a place too.
    const shown = node.isTextblock ? node.textBetween(0, node.content.size, '', '\uFFFC') : '';
    if (at < 0 && shown.includes(text)) at = pos + 1 + shown.indexOf(text) + text.length;
  });
  if (at < 0) throw new Error(`no block holds ${text}`);
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)));
}

/** Types text as the view would: every character is offered to the input rules first. */
export function typeText(editor: Editor, text: string): void {
  const { view } = editor;
  for (const char of text) {
    if (char === '\n') {
      pressKey(editor, 'Enter');
      continue;
    }
    const { from, to } = view.state.selection;
    const handled = view.someProp('handleTextInput', (f) => f(view, from, to, char, () => view.state.tr.insertText(char, from, to)));
    if (!handled) view.dispatch(view.state.tr.insertText(char, from, to));
  }
}

export interface KeyOptions {
  ctrl?: boolean;
  shift?: boolean;
  alt?: boolean;
  meta?: boolean;
}

/** A key press on the surface; answers whether something took it (default prevented). */
export function pressKey(editor: Editor, key: string, { ctrl, shift, alt, meta }: KeyOptions = {}): boolean {
  const event = new KeyboardEvent('keydown', {
    key,
    ctrlKey: !!ctrl,
    shiftKey: !!shift,
    altKey: !!alt,
    metaKey: !!meta,
    bubbles: true,
    cancelable: true,
  });
  editor.view.dom.dispatchEvent(event);
  return event.defaultPrevented;
}
