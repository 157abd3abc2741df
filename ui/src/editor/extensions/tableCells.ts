// Enter in a cell's text makes a line break, not a second paragraph, and a paste into it joins its
// lines by line breaks: a cell of a note's table is one line of Markdown, which holds a break
// (`<br>`) but not two paragraphs.
// A selection the window makes from one cell into another (words selected by keys) is the cells
// between them, as a drag over them makes: a text selection across cells would have Enter or a
// typed key join their rows and cells into a table of another shape. Enter over cells does nothing.
// Table cells take their spans and column widths from HTML only as positive whole numbers, the
// spans no wider than a browser lays out: a cell spanning a billion columns would have the
// editor build a table map of that size.
import type { Attributes, Editor } from '@tiptap/core';
import { TableCell, TableHeader } from '@tiptap/extension-table';
import { Fragment, Slice, type Node as DocNode, type ResolvedPos } from '@tiptap/pm/model';
import { Plugin, PluginKey, TextSelection } from '@tiptap/pm/state';
import { CellSelection, cellAround } from '@tiptap/pm/tables';
import type { EditorView } from '@tiptap/pm/view';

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

/** Enter in the text right inside a cell: a line break there; over selected cells, nothing. */
function breakInCell(editor: Editor, cell: string): boolean {
  if (editor.state.selection instanceof CellSelection) return true;
  const { $from } = editor.state.selection;
  if ($from.depth < 2 || $from.node(-1).type.name !== cell || !$from.parent.isTextblock || $from.parent.type.spec.code) return false;
  return editor.commands.setHardBreak();
}

const CELL_ROLES = new Set(['cell', 'header_cell']);

/** Whether the caret or a text selection stands in the text right inside a cell. */
function inCellText(view: EditorView): boolean {
  const { selection } = view.state;
  const { $from, $to } = selection;
  if (!(selection instanceof TextSelection) || $from.depth < 2 || !$from.sameParent($to)) return false;
  return CELL_ROLES.has($from.node(-1).type.spec.tableRole) && $from.parent.isTextblock && !$from.parent.type.spec.code;
}

/**
 * The pasted blocks' inline content joined by line breaks, a line feed in their text one too;
 * null where it is one line, or holds a block that is no text (a table's cells, an image).
 */
function joinedLines(slice: Slice, view: EditorView): Fragment | null {
  const hardBreak = view.state.schema.nodes.hardBreak;
  const inline: DocNode[] = [];
  let lines = 0;
  const newLine = () => void (lines++ > 0 && inline.push(hardBreak.create()));
  let other = false;
  slice.content.descendants((node: DocNode) => {
    if (other || node.type.spec.tableRole || (node.isBlock && node.isLeaf)) other = true;
    if (other || !node.isTextblock) return !other;
    newLine();
    node.content.forEach((child) => {
      if (!child.isText) return void inline.push(child);
      child.text!.split('\n').forEach((text, i) => {
        if (i > 0) newLine();
        if (text) inline.push(child.type.schema.text(text, child.marks));
      });
    });
    return false;
  });
  return other || lines < 2 ? null : Fragment.fromArray(inline);
}

/** A paste of several lines into a cell's text: the lines in the cell's paragraph, joined by line breaks. */
function pasteInCell(view: EditorView, slice: Slice): boolean {
  if (!inCellText(view)) return false;
  const inline = joinedLines(slice, view);
  if (!inline) return false;
  const tr = view.state.tr.replaceSelection(new Slice(inline, 0, 0));
  view.dispatch(tr.scrollIntoView().setMeta('paste', true).setMeta('uiEvent', 'paste'));
  return true;
}

/** The cells from `$anchor`'s to `$head`'s where they are two cells of one table; null otherwise. */
function cellsBetween($anchor: ResolvedPos, $head: ResolvedPos): CellSelection | null {
  const [from, to] = [cellAround($anchor), cellAround($head)];
  if (!from || !to || from.pos === to.pos || from.node(-1) !== to.node(-1)) return null;
  return new CellSelection(from, to);
}

export const NoteTableCell = TableCell.extend({
  addAttributes() {
    return cellAttributes((this.parent?.() ?? {}) as Attributes);
  },
  addKeyboardShortcuts() {
    return { Enter: () => breakInCell(this.editor, this.name) };
  },
  addProseMirrorPlugins() {
    return [
      new Plugin({ key: new PluginKey('pasteInCell'), props: { handlePaste: (view, _event, slice) => pasteInCell(view, slice) } }),
      new Plugin({ key: new PluginKey('cellsBetween'), props: { createSelectionBetween: (_view, $anchor, $head) => cellsBetween($anchor, $head) } }),
    ];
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
