import type { EditorState } from '@tiptap/pm/state';

export interface TextRange {
  from: number;
  to: number;
}

/**
 * The content range of the code block that holds the whole selection, or null. Walks outwards
 * from the innermost block at the selection start; the first code block met counts when the
 * selection does not end past its content.
 */
export function codeBlockRangeAtSelection(state: EditorState): TextRange | null {
  const { $from, to } = state.selection;
  for (let depth = $from.depth; depth > 0; depth -= 1) {
    if ($from.node(depth).type.name !== 'codeBlock') continue;
    const end = $from.end(depth);
    return to <= end ? { from: $from.start(depth), to: end } : null;
  }
  return null;
}

/** The text between two positions, blocks joined by line feeds. */
export function textBetween(state: EditorState, range: TextRange): string {
  return state.doc.textBetween(range.from, range.to, '\n');
}
