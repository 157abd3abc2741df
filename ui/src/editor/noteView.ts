// Where the user is in the open note, kept when the note is shown again as its file now stands
// (another program changed it): the scroll position, and the caret by the text of its block,
// which the change may have moved up or down.
import type { Editor } from '@tiptap/core';
import type { Node as DocNode } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';
import type { NoteView } from '../stores/noteStore';

/** Text blocks in document order, with their positions. */
function textBlocks(doc: DocNode): { node: DocNode; pos: number }[] {
  const blocks: { node: DocNode; pos: number }[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    blocks.push({ node, pos });
    return false;
  });
  return blocks;
}

export function captureView(editor: Editor, container: HTMLElement): NoteView {
  const { $head } = editor.state.selection;
  const blocks = textBlocks(editor.state.doc);
  const index = blocks.findIndex(({ pos, node }) => pos < $head.pos && $head.pos <= pos + node.nodeSize - 1);
  let caret: NoteView['caret'] = null;
  if (index >= 0) {
    const { node, pos } = blocks[index];
    const text = node.textContent;
    const nth = blocks.slice(0, index).filter((b) => b.node.textContent === text).length;
    caret = { text, nth, index, offset: $head.pos - pos - 1 };
  }
  return { scrollTop: container.scrollTop, caret, focused: editor.view.hasFocus() };
}

export function restoreView(editor: Editor, container: HTMLElement, view: NoteView): void {
  const { caret } = view;
  if (caret) {
    const blocks = textBlocks(editor.state.doc);
    const same = blocks.filter((b) => b.node.textContent === caret.text);
    const block = same[Math.min(caret.nth, same.length - 1)] ?? blocks[Math.min(caret.index, blocks.length - 1)];
    if (block) {
      const at = block.pos + 1 + Math.min(caret.offset, block.node.content.size);
      editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)).setMeta('addToHistory', false));
    }
  }
  container.scrollTop = view.scrollTop;
}
