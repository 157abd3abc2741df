// Tables written by hand as HTML often have rows shorter than their header. The table plugin
// pads them after a change, putting the cells of some rows at the row's start; a browser shows
// such a row with its cells first and the gap at its end, so the padding goes there. Whatever
// else the plugin would mend (overlapping spans, column widths) it mends here too, so that the
// first edit finds nothing left to change.
import type { Node } from '@tiptap/pm/model';
import { EditorState, type Transaction } from '@tiptap/pm/state';
import { fixTables, TableMap } from '@tiptap/pm/tables';

interface ShortRow {
  /** Where the row's content ends. */
  end: number;
  cell: Node;
  missing: number;
}

function shortRows(table: Node, tablePos: number): ShortRow[] {
  const missing = new Map<number, number>();
  for (const problem of TableMap.get(table).problems ?? []) {
    if (problem.type === 'missing') missing.set(problem.row, (missing.get(problem.row) ?? 0) + problem.n);
  }
  const rows: ShortRow[] = [];
  let pos = tablePos + 1;
  table.forEach((row, _offset, index) => {
    const n = missing.get(index) ?? 0;
    if (n > 0 && row.lastChild) rows.push({ end: pos + row.nodeSize - 1, cell: row.lastChild, missing: n });
    pos += row.nodeSize;
  });
  return rows;
}

/** Pads every table of the transaction's document, as part of that transaction. */
export function padTables(tr: Transaction): void {
  const rows: ShortRow[] = [];
  tr.doc.descendants((node, pos) => {
    if (node.type.spec.tableRole !== 'table') return true;
    rows.push(...shortRows(node, pos));
    return false;
  });
  // From the end, so that the positions of the rows before stay where they were.
  for (const { end, cell, missing } of rows.reverse()) {
    const cells = Array.from({ length: missing }, () => cell.type.createAndFill()).filter((c): c is Node => c !== null);
    tr.insert(end, cells);
  }
  const rest = fixTables(EditorState.create({ doc: tr.doc }));
  for (const step of rest?.steps ?? []) tr.step(step);
}
