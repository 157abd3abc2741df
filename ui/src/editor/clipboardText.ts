// Cut, copy and paste of the menus go through the native clipboard commands, not the web
// view's clipboard.
import type { Editor } from '@tiptap/core';
import { invokeCommand } from '../host';
import { textBetween, type TextRange } from './codeBlockRange';

export function writeClipboardText(text: string): Promise<unknown> {
  return invokeCommand('write_clipboard_text', { text });
}

export function readClipboardText(): Promise<string> {
  return invokeCommand<string>('read_clipboard_text');
}

const HTML_TAG = /<\/?[a-z][a-z0-9-]*(\s[^<>]*)?\/?>/i;

export function looksLikeHtml(text: string): boolean {
  return HTML_TAG.test(text);
}

/** The range to act on: the saved one, else the editor's selection. */
export function actionRange(editor: Editor, saved: TextRange | null): TextRange {
  if (saved) return saved;
  const { from, to } = editor.state.selection;
  return { from, to };
}

/**
 * Copies the range as plain text (blocks joined by line feeds); deletes it too for a cut.
 * Answers false, changing nothing, when the range is empty or the clipboard refuses the text.
 */
export async function copyRange(editor: Editor, range: TextRange, cut: boolean): Promise<boolean> {
  if (range.from === range.to) return false;
  try {
    await writeClipboardText(textBetween(editor.state, range));
  } catch {
    return false;
  }
  if (editor.isDestroyed) return true;
  const chain = editor.chain().focus().setTextSelection(range);
  if (cut) chain.deleteSelection();
  chain.run();
  return true;
}

/**
 * Inserts the clipboard text at the selection. Text holding HTML tags goes in as formatted
 * content; other text goes in as the keyboard's plain-text paste would put it, so its lines
 * stay lines (paragraphs, or raw lines inside a code block).
 */
export async function pasteClipboardText(editor: Editor): Promise<void> {
  let text: string;
  try {
    text = await readClipboardText();
  } catch (error) {
    console.error('Paste failed:', error);
    return;
  }
  if (editor.isDestroyed || !text) return;
  editor.commands.focus();
  if (looksLikeHtml(text)) editor.commands.insertContent(text);
  else editor.view.pasteText(text);
}
