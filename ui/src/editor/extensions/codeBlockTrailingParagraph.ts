// A document that ends with a code block gets an empty paragraph after it, so there is always
// somewhere to type below the code.
import { mendAfterEdits } from './mendAfterEdits';

// Ahead of the framework's trailing-node plug-in.
export const CodeBlockTrailingParagraph = mendAfterEdits(
  'codeBlockTrailingParagraph',
  (_transactions, _old, state) => {
    const last = state.doc.lastChild;
    if (!last || last.type.name !== 'codeBlock') return null;
    return state.tr.insert(state.doc.content.size, state.schema.nodes.paragraph.create());
  },
  1000,
);
