// Delete at the end of a block, or Backspace at the start of the next one, joins the two. The
// framework's join moves all of the second block in, which makes what a note cannot hold: a
// heading with line ends in it, or a paragraph holding a code block's indents and blank lines.
// So a code block gives only its first line, as joining two lines of text would, and the rest
// stays code; a heading takes a paragraph's wrapped lines with a space for each line end. Any
// other edit that leaves a heading with more line ends than the headings it changed had (a
// selection deleted from a heading into code) is mended the same way, and so is a paragraph left
// by such a deletion with line ends it cannot keep: before blanks, another line end, or its end.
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
  if (next === null) return deleteEmptyLineAfter(state, dispatch);
  return join(state, dispatch, $from.parent, $from.pos, next);
}

/**
 * Delete at the end of the last line of a list or quote, before an empty line: that line goes. The
 * editor's own join would take it in as a new empty item, or its no-break space into the line.
 */
function deleteEmptyLineAfter(state: EditorState, dispatch: Dispatch): boolean {
  const { $from } = state.selection;
  for (let depth = $from.depth - 1; depth > 0; depth--) {
    const after = $from.after(depth);
    const next = state.doc.resolve(after).nodeAfter;
    if (next === null) continue;
    // An empty line of the note opens holding a no-break space.
    if (next.type.name !== 'paragraph' || !/^\u00a0?$/.test(next.textContent) || next.childCount > 1) return false;
    dispatch?.(state.tr.delete(after, after + next.nodeSize).scrollIntoView());
    return true;
  }
  return false;
}

function backspaceAtStart(state: EditorState, dispatch: Dispatch): boolean {
  const { $from, empty } = state.selection;
  if (!empty || !$from.parent.isTextblock || $from.parentOffset !== 0) return false;
  const previous = state.doc.resolve($from.before()).nodeBefore;
  return previous !== null && join(state, dispatch, previous, $from.before() - 1, $from.parent);
}

const LOST_IN_PARAGRAPH = /\n(?=[ \t\n]|$)/;
const LOST_IN_PARAGRAPH_ALL = new RegExp(LOST_IN_PARAGRAPH.source, 'g');

/** The line ends `node` holds that a note cannot keep in it: any in a heading; in a paragraph, those before blanks, another line end or its end. */
function lostLineEnds(node: DocNode): number {
  if (node.type.name === 'heading') return node.textContent.split('\n').length - 1;
  if (node.type.name === 'paragraph') return (node.textContent.match(LOST_IN_PARAGRAPH_ALL) ?? []).length;
  return 0;
}

type LineEnds = { heading: number; paragraph: number };

/**
 * The most such line ends any heading and any paragraph between `from` and `to` holds, and the
 * last code block there (null: none).
 */
function blocksThere(doc: DocNode, from: number, to: number): LineEnds & { code: DocNode | null } {
  const most: LineEnds & { code: DocNode | null } = { heading: 0, paragraph: 0, code: null };
  doc.nodesBetween(from, to, (node) => {
    const kind = node.type.name;
    if (kind === 'heading' || kind === 'paragraph') most[kind] = Math.max(most[kind], lostLineEnds(node));
    if (node.type.spec.code) most.code = node;
    return !node.isTextblock;
  });
  return most;
}

/**
 * A transaction mending the headings and paragraphs between `from` and `to` that hold more than
 * `allowed` such line ends: where code (`fromCode`) was joined in, the block keeps its first line
 * and the rest stays code, in that code's language; else a heading's line ends are spaces.
 * Null where none needs it.
 */
function mendBlocks(state: EditorState, from: number, to: number, allowed: LineEnds, fromCode: DocNode | null): Transaction | null {
  const tr = state.tr;
  const { schema } = state;
  state.doc.nodesBetween(from, to, (node, pos) => {
    const kind = node.type.name;
    if ((kind !== 'heading' && kind !== 'paragraph') || lostLineEnds(node) <= allowed[kind]) return !node.isTextblock;
    // A paragraph's wrapped lines are its own; only what code brought in is given back to code.
    if (kind === 'paragraph' && !fromCode) return false;
    const start = tr.mapping.map(pos + 1);
    if (fromCode) {
      // A leaf stands for one place, as it takes one position.
      const shown = node.textBetween(0, node.content.size, undefined, '\uFFFC');
      const cut = kind === 'heading' ? shown.indexOf('\n') : shown.search(LOST_IN_PARAGRAPH);
      const rest = shown.slice(cut + 1).replace(/\uFFFC/g, '');
      tr.delete(start + cut, start + node.content.size);
      tr.insert(start + cut + 1, fromCode.type.create(fromCode.attrs, rest ? schema.text(rest) : null));
      return false;
    }
    node.forEach((child, offset) => {
      if (!child.isText || !child.text!.includes('\n')) return;
      const at = tr.mapping.map(pos + 1 + offset);
      tr.replaceWith(at, at + child.nodeSize, schema.text(child.text!.replace(/[ \t]*\n\s*/g, ' '), child.marks));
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
          const after = blocksThere(state.doc, start, endNew);
          if (after.heading === 0 && after.paragraph === 0) return null;
          const before = blocksThere(old.doc, start, Math.max(start, end.a));
          return mendBlocks(state, start, endNew, before, before.code);
        },
      }),
    ];
  },
});
