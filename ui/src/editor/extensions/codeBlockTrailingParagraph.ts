// A document that ends with a code block gets an empty paragraph after it, so there is always
// somewhere to type below the code.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';

export const CodeBlockTrailingParagraph = Extension.create({
  name: 'codeBlockTrailingParagraph',
  // Ahead of the framework's trailing-node plug-in.
  priority: 1000,

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('codeBlockTrailingParagraph'),
        appendTransaction: (transactions, _old, state) => {
          if (!transactions.some((tr) => tr.docChanged)) return null;
          const last = state.doc.lastChild;
          if (!last || last.type.name !== 'codeBlock') return null;
          return state.tr.insert(state.doc.content.size, state.schema.nodes.paragraph.create());
        },
      }),
    ];
  },
});
