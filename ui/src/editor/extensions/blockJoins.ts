// Delete at the end of a block, or Backspace at the start of the next one, joins the two. The
// framework's join moves all of the second block in, which makes what a note cannot hold: a
// heading with line ends in it, or a paragraph holding a code block's indents and blank lines.
// So a code block gives only its first line, as joining two lines of text would, and the rest
// stays code; a heading takes a paragraph's wrapped lines with a space for each line end. Any
// other edit that leaves a heading with more line ends than the headings it changed had (a
// selection deleted from a heading into code) has them made spaces.
import { Extension } from '@tiptap/core';
import { NOTE_LOAD } from './noteLoad';
import { Fragment, type Node as DocNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';

type Dispatch = ((tr: Transaction) => void) | undefined;

/** Joins `second` into the text block `first`, whose content ends at `end`; false where the framework's join is sound. */
function join(state: EditorState, dispatch: Dispatch, first: DocNode, end: number, second: DocNode): boolean {
  if (!first.isTextblock || !second.isTextblock || first.type.spec.code || first.content.size === 0) return false;
  if (!second.textContent.includes('\n')) return false;
  const code = Boolean(second.type.spec.code);
  if (!code && first.type.name !== 'heading') return false;
  if (!dispatch) return true;
  const start = end + 2; // past the first block's end and the second's start
  const tr = state.tr;
  if (code) {
    const line = second.textContent.slice(0, second.textContent.indexOf('\n'));
    tr.delete(start, start + line.length + 1);
    if (line) tr.insert(end, state.schema.text(line));
  } else {
    const inline: DocNode[] = [];
    second.content.forEach((node) => inline.push(node.isText ? state.schema.text(node.text!.replace(/\n/g, ' '), node.marks) : node));
    tr.delete(end + 1, end + 1 + second.nodeSize);
    tr.insert(end, Fragment.fromArray(inline));
  }
  dispatch(tr.setSelection(TextSelection.create(tr.doc, end)).scrollIntoView());
  return true;
}

function deleteAtEnd(state: EditorState, dispatch: Dispatch): boolean {
  const { $from, empty } = state.selection;
  if (!empty || !$from.parent.isTextblock || $from.parentOffset !== $from.parent.content.size) return false;
  const next = state.doc.resolve($from.after()).nodeAfter;
  return next !== null && join(state, dispatch, $from.parent, $from.pos, next);
}

function backspaceAtStart(state: EditorState, dispatch: Dispatch): boolean {
  const { $from, empty } = state.selection;
  if (!empty || !$from.parent.isTextblock || $from.parentOffset !== 0) return false;
  const previous = state.doc.resolve($from.before()).nodeBefore;
  return previous !== null && join(state, dispatch, previous, $from.before() - 1, $from.parent);
}

/** The most line ends any heading between `from` and `to` holds. */
function headingLineEnds(doc: DocNode, from: number, to: number): number {
  let most = 0;
  doc.nodesBetween(from, to, (node) => {
    if (node.type.name === 'heading') most = Math.max(most, node.textContent.split('\n').length - 1);
    return !node.isTextblock;
  });
  return most;
}

/** A transaction making the line ends of the headings the change left between `from` and `to` spaces, or null. */
function flattenHeadings(state: EditorState, from: number, to: number, allowed: number): Transaction | null {
  const tr = state.tr;
  state.doc.nodesBetween(from, to, (node, pos) => {
    if (node.type.name !== 'heading' || node.textContent.split('\n').length - 1 <= allowed) return !node.isTextblock;
    node.forEach((child, offset) => {
      if (!child.isText || !child.text!.includes('\n')) return;
      const at = tr.mapping.map(pos + 1 + offset);
      tr.replaceWith(at, at + child.nodeSize, state.schema.text(child.text!.replace(/\n[ \t]*/g, ' '), child.marks));
    });
    return false;
  });
  return tr.docChanged ? tr : null;
}

export const BlockJoins = Extension.create({
  name: 'blockJoins',
  priority: 10000,

  addKeyboardShortcuts() {
    return {
      Delete: () => deleteAtEnd(this.editor.state, this.editor.view.dispatch),
      Backspace: () => backspaceAtStart(this.editor.state, this.editor.view.dispatch),
    };
  },

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('headingLineEnds'),
        appendTransaction: (transactions, old, state) => {
          if (!transactions.some((tr) => tr.docChanged) || transactions.some((tr) => tr.getMeta(NOTE_LOAD))) return null;
          const start = old.doc.content.findDiffStart(state.doc.content);
          const end = old.doc.content.findDiffEnd(state.doc.content);
          if (start === null || !end) return null;
          const endNew = Math.max(start, end.b);
          const endOld = Math.max(start, end.a);
          if (headingLineEnds(state.doc, start, endNew) === 0) return null;
          return flattenHeadings(state, start, endNew, headingLineEnds(old.doc, start, endOld));
        },
      }),
    ];
  },
});
