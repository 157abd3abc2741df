// Tab and Shift+Tab never leave the editor: the web view's default moves the focus to the next
// control (the title bar's buttons), where the keys after it are lost and Space would press one.
// In a code block they indent and outdent lines; lists and tables keep their own Tab, and where
// nothing takes the key it does nothing.
import { Extension } from '@tiptap/core';
import type { EditorState, Transaction } from '@tiptap/pm/state';

/** The indent a code block's lines use: a tab, or the fewest spaces a line starts with; a tab where none is indented. */
export function indentUnit(code: string): string {
  const lines = code.split('\n');
  if (lines.some((line) => line.startsWith('\t'))) return '\t';
  const widths = lines.filter((line) => line.trim()).map((line) => /^ */.exec(line)![0].length).filter((width) => width > 0);
  return widths.length ? ' '.repeat(Math.min(8, ...widths)) : '\t';
}

/** The code block holding the whole selection: its node and where its text starts. */
function codeAtSelection(state: EditorState): { text: string; start: number } | null {
  const { $from, $to } = state.selection;
  if ($from.parent.type.name !== 'codeBlock' || !$from.sameParent($to)) return null;
  return { text: $from.parent.textContent, start: $from.start() };
}

/** Offsets in `text` of the starts of the lines from `from` to `to`. */
function lineStarts(text: string, from: number, to: number): number[] {
  const starts = [text.lastIndexOf('\n', from - 1) + 1];
  for (let at = text.indexOf('\n', from); at >= 0 && at < to; at = text.indexOf('\n', at + 1)) starts.push(at + 1);
  return starts;
}

function indentCode(state: EditorState, dispatch: ((tr: Transaction) => void) | undefined, outdent: boolean): boolean {
  const code = codeAtSelection(state);
  if (!code) return false;
  if (!dispatch) return true;
  const unit = indentUnit(code.text);
  const from = state.selection.from - code.start;
  const to = state.selection.to - code.start;
  const tr = state.tr;
  const starts = lineStarts(code.text, from, to);
  if (!outdent && starts.length === 1) {
    tr.insertText(unit, state.selection.from, state.selection.to);
  } else {
    // Later lines first, so that earlier offsets stay where they are.
    for (const start of starts.reverse()) {
      const at = code.start + start;
      if (!outdent) {
        tr.insertText(unit, at);
        continue;
      }
      const line = code.text.slice(start);
      const width = line.startsWith('\t') ? 1 : Math.min(/^ */.exec(line)![0].length, unit === '\t' ? 8 : unit.length);
      if (width > 0) tr.delete(at, at + width);
    }
  }
  if (tr.docChanged) dispatch(tr.scrollIntoView());
  return true;
}

/** Ahead of the lists' keys: Tab in code inside a list item indents the code, not the item. */
export const CodeIndent = Extension.create({
  name: 'codeIndent',
  priority: 10000,

  addKeyboardShortcuts() {
    return {
      Tab: () => indentCode(this.editor.state, this.editor.view.dispatch, false),
      'Shift-Tab': () => indentCode(this.editor.state, this.editor.view.dispatch, true),
    };
  },
});

/** After every other key handler: a Tab nothing took is kept from the web view. */
export const TabStaysInEditor = Extension.create({
  name: 'tabStaysInEditor',
  priority: 1,

  addKeyboardShortcuts() {
    return { Tab: () => true, 'Shift-Tab': () => true };
  },
});
