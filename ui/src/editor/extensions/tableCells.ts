// Enter in a cell's text makes a line break, not a second paragraph: a cell of a note's table is
// one line of Markdown, which holds a break (`<br>`) but not two paragraphs.
// Table cells take their spans and column widths from HTML only as positive whole numbers, the
// spans no wider than a browser lays out: a cell spanning a billion columns would have the
// editor build a table map of that size.
import type { Attributes, Editor } from '@tiptap/core';
import { TableCell, TableHeader } from '@tiptap/extension-table';

const MAX_COLSPAN = 1000;
const MAX_ROWSPAN = 65534;

function spanOf(element: HTMLElement, name: string, max: number): number {
  const text = element.getAttribute(name)?.trim() ?? '';
  const value = /^\d+$/.test(text) ? Number(text) : 1;
  return Math.min(Math.max(value, 1), max);
}

function cellAttributes(inherited: Attributes): Attributes {
  const readWidths = inherited.colwidth?.parseHTML;
  return {
    ...inherited,
    colspan: { default: 1, parseHTML: (element) => spanOf(element, 'colspan', MAX_COLSPAN) },
    rowspan: { default: 1, parseHTML: (element) => spanOf(element, 'rowspan', MAX_ROWSPAN) },
    colwidth: {
      ...inherited.colwidth,
      parseHTML: (element) => {
        const widths = readWidths?.(element) as number[] | null | undefined;
        return widths?.every((width) => Number.isInteger(width) && width > 0) ? widths : null;
      },
    },
  };
}

/** Enter in the text right inside a cell: a line break there. */
function breakInCell(editor: Editor, cell: string): boolean {
  const { $from } = editor.state.selection;
  if ($from.depth < 2 || $from.node(-1).type.name !== cell || !$from.parent.isTextblock || $from.parent.type.spec.code) return false;
  return editor.commands.setHardBreak();
}

export const NoteTableCell = TableCell.extend({
  addAttributes() {
    return cellAttributes((this.parent?.() ?? {}) as Attributes);
  },
  addKeyboardShortcuts() {
    return { Enter: () => breakInCell(this.editor, this.name) };
  },
});

export const NoteTableHeader = TableHeader.extend({
  addAttributes() {
    return cellAttributes((this.parent?.() ?? {}) as Attributes);
  },
  addKeyboardShortcuts() {
    return { Enter: () => breakInCell(this.editor, this.name) };
  },
});
