// A selection deleted from one table cell into another, or into a table from outside it, takes
// the text it covers and leaves every cell where it stands. The framework's deletion joins the
// cells at its ends and moves the cells after them up a row, which makes rows of unequal length
// with header cells among the body's: a table a note can only hold as HTML. Text typed over
// selected cells empties them and stands in the first, one paragraph, as a cell of a note holds.
import { Extension } from '@tiptap/core';
import type { Node as DocNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { CellSelection } from '@tiptap/pm/tables';
import type { EditorView } from '@tiptap/pm/view';

const CELL_ROLES = new Set(['cell', 'header_cell']);

/** A range to delete; `cell`: it lies in the content of a cell that runs from `start` to `end`. */
interface Piece {
  from: number;
  to: number;
  cell?: { start: number; end: number };
}

/** What deleting `from`–`to` takes, cell by cell in the tables it only partly covers; null where it covers no table in part. */
function piecesOf(doc: DocNode, from: number, to: number): Piece[] | null {
  const pieces: Piece[] = [];
  let at = from;
  let inPart = false;
  doc.nodesBetween(from, to, (node, pos) => {
    if (node.type.spec.tableRole !== 'table') return !node.isTextblock;
    const end = pos + node.nodeSize;
    // A table the selection covers whole goes with it.
    if (pos >= from && end <= to) return false;
    inPart = true;
    if (at < pos) pieces.push({ from: at, to: pos });
    node.descendants((cell, offset) => {
      if (!CELL_ROLES.has(cell.type.spec.tableRole)) return true;
      const start = pos + 1 + offset + 1;
      const cellEnd = start + cell.content.size;
      const a = Math.max(from, start);
      const b = Math.min(to, cellEnd);
      if (a < b) pieces.push({ from: a, to: b, cell: { start, end: cellEnd } });
      return false;
    });
    at = Math.min(Math.max(at, end), to);
    return false;
  });
  if (!inPart) return null;
  if (at < to) {
    // Blocks after the table taken to their end go whole, as the framework takes them.
    const $to = doc.resolve(to);
    const whole = $to.parent.isTextblock && $to.parentOffset === $to.parent.content.size && $to.depth > 0;
    pieces.push({ from: at, to: whole ? $to.after() : to });
  }
  return pieces;
}

/** The deletion of `from`–`to` that keeps the cells of the tables it reaches into; null where the framework's is sound. */
export function deletionKeepingCells(state: EditorState, from: number, to: number): Transaction | null {
  if (from >= to) return null;
  const pieces = piecesOf(state.doc, from, to);
  if (!pieces) return null;
  const tr = state.tr;
  const paragraph = state.schema.nodes.paragraph;
  // From the last, so that the earlier positions still hold.
  for (const piece of [...pieces].reverse()) {
    const whole = piece.cell && piece.from <= piece.cell.start + 1 && piece.to >= piece.cell.end - 1;
    if (whole) tr.replaceWith(piece.cell!.start, piece.cell!.end, paragraph.create());
    else tr.delete(piece.from, piece.to);
  }
  return tr.setSelection(TextSelection.near(tr.doc.resolve(tr.mapping.map(from, -1)), 1));
}

function deleteSelection(state: EditorState, dispatch?: (tr: Transaction) => void): boolean {
  const { selection } = state;
  if (!(selection instanceof TextSelection)) return false;
  const tr = deletionKeepingCells(state, selection.from, selection.to);
  if (!tr) return false;
  dispatch?.(tr.scrollIntoView());
  return true;
}

function cut(view: EditorView, event: ClipboardEvent): boolean {
  const { selection } = view.state;
  if (!(selection instanceof TextSelection)) return false;
  const tr = deletionKeepingCells(view.state, selection.from, selection.to);
  if (!tr || !event.clipboardData) return false;
  const { dom, text } = view.serializeForClipboard(selection.content());
  event.preventDefault();
  event.clipboardData.clearData();
  event.clipboardData.setData('text/html', dom.innerHTML);
  event.clipboardData.setData('text/plain', text);
  view.dispatch(tr.scrollIntoView().setMeta('uiEvent', 'cut'));
  return true;
}

/** Text typed over selected cells: each cell emptied, the text in the first. */
function typeOverCells(view: EditorView, selection: CellSelection, text: string): boolean {
  const { schema } = view.state;
  const cells: { cell: DocNode; pos: number }[] = [];
  selection.forEachCell((cell, pos) => void cells.push({ cell, pos }));
  cells.sort((a, b) => b.pos - a.pos);
  const first = cells[cells.length - 1].pos;
  const tr = view.state.tr;
  // From the last, so that the first cell's position still holds.
  for (const { cell, pos } of cells) tr.replaceWith(pos + 1, pos + cell.nodeSize - 1, schema.nodes.paragraph.create(null, pos === first ? schema.text(text) : null));
  view.dispatch(tr.setSelection(TextSelection.create(tr.doc, first + 2 + text.length)).scrollIntoView());
  return true;
}

function typeOver(view: EditorView, from: number, to: number, text: string): boolean {
  const { selection } = view.state;
  if (selection instanceof CellSelection) return text !== '' && typeOverCells(view, selection, text);
  const tr = deletionKeepingCells(view.state, from, to);
  if (!tr) return false;
  view.dispatch(tr.insertText(text, tr.mapping.map(from, -1)).scrollIntoView());
  return true;
}

export const CellKeepingDeletion = Extension.create({
  name: 'cellKeepingDeletion',
  priority: 10000,

  addKeyboardShortcuts() {
    const command = () => deleteSelection(this.editor.state, this.editor.view.dispatch);
    // Enter deletes the selection first too, then does what it does at the caret.
    const first = () => {
      deleteSelection(this.editor.state, this.editor.view.dispatch);
      return false;
    };
    return { Backspace: command, Delete: command, 'Mod-Backspace': command, 'Mod-Delete': command, Enter: first };
  },

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('cellKeepingDeletion'),
        props: {
          handleDOMEvents: { cut },
          handleTextInput: typeOver,
          // A paste over such a selection deletes it first, then pastes at the caret.
          handlePaste: (view) => {
            deleteSelection(view.state, view.dispatch);
            return false;
          },
        },
      }),
    ];
  },
});
