// Ctrl/Cmd keys the editor decides before the framework's own: select all and copy inside a
// code block stay within the block, and Ctrl+1..4 toggle headings.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';
import { invokeCommand } from '../../host';
import { codeBlockRangeAtSelection, textBetween } from '../codeBlockRange';

const HEADING_KEYS: Record<string, 1 | 2 | 3 | 4> = { '1': 1, '2': 2, '3': 3, '4': 4 };

export const EditorShortcuts = Extension.create({
  name: 'editorShortcuts',
  priority: 10000,

  addProseMirrorPlugins() {
    const editor = this.editor;
    return [
      new Plugin({
        key: new PluginKey('editorShortcuts'),
        props: {
          handleKeyDown(view, event) {
            if (!(event.ctrlKey || event.metaKey)) return false;
            const key = event.key.toLowerCase();
            const range = codeBlockRangeAtSelection(view.state);
            if (range && key === 'a') {
              event.preventDefault();
              view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, range.from, range.to)));
              return true;
            }
            if (range && key === 'c' && !view.state.selection.empty) {
              event.preventDefault();
              const { from, to } = view.state.selection;
              invokeCommand('write_clipboard_text', { text: textBetween(view.state, { from, to }) }).catch((error) =>
                console.error('Copy failed:', error),
              );
              return true;
            }
            const level = HEADING_KEYS[event.key];
            if (level) {
              event.preventDefault();
              editor.commands.toggleHeading({ level });
              return true;
            }
            return false;
          },
        },
      }),
    ];
  },
});
