// Random edits on real notes: whatever the edit, what a save writes opens to the document the
// editor held, and a save after no edit writes the body as read.
import type { Editor } from '@tiptap/core';
import { Fragment, type Node as DocNode } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';
import commonmark from 'commonmark-spec';
import { afterEach, describe, expect, it } from 'vitest';
import { editorHtmlToMarkdown } from '../note/htmlToMarkdown';
import { markdownToEditorHtml } from '../note/markdownToHtml';
import { NoteSource } from '../note/noteSource';
import { readingOf } from '../note/sameReading';
import { standsWhereOpeningAdds } from '../note/sourceWriter';
import { makeEditor, pressKey, typeText } from '../test-support/editorHarness';
import { loadNoteContent } from './content';
import { assetUrlsToImageRefs } from './imageRefs';
import { noteSourceIO } from './sourceIO';

const W = '/home/u/vardik-workspace';

const fixtures = Object.entries(import.meta.glob('../test-support/notes/*.md', { query: '?raw', import: 'default', eager: true })).map(
  ([path, text]) => ({ name: path.replace(/^.*\/|\.md$/g, ''), body: text as string }),
);
// Every fixture also as other tools write notes: with a byte-order mark and CR LF line ends.
const variants = fixtures.map(({ name, body }) => ({ name: `${name} (mark, CR LF)`, body: `\uFEFF${body.replace(/\n/g, '\r\n')}` }));
// Every fifth example of the standard: each kind of block and its edge cases, in a bounded time.
const examples = commonmark.tests.filter((t) => process.env.ALL || t.number % 5 === 0).map((t) => ({ name: `example ${t.number}`, body: t.markdown }));

/** A small seeded generator, so that a failure can be run again. */
function random(seed: number) {
  let s = seed >>> 0;
  const next = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { next, int: (n: number) => Math.floor(next() * n), pick: <T>(list: readonly T[]) => list[Math.floor(next() * list.length)] };
}

type Random = ReturnType<typeof random>;

/** Positions inside text blocks, where a caret can stand. */
function textPositions(doc: DocNode): number[] {
  const positions: number[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    for (let i = 0; i <= node.content.size; i++) positions.push(pos + 1 + i);
    return false;
  });
  return positions;
}

const TYPED = ['x', 'word', ' ', '*', '_', '#', '-', '1.', '>', '[', ']', '`', '<', '&', '|', '~', '!', '\\', 'a_b', '**', '[[n]]'];

const EDITS: ((editor: Editor, r: Random) => void)[] = [
  // Typing, through the input rules as a key press goes.
  (editor, r) => {
    const positions = textPositions(editor.state.doc);
    if (!positions.length) return;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, r.pick(positions))));
    typeText(editor, r.pick(TYPED) + r.pick(TYPED));
  },
  // Deleting a run of text inside one block.
  (editor, r) => {
    const { doc } = editor.state;
    const blocks: [number, number][] = [];
    doc.descendants((node, pos) => {
      if (node.isTextblock && node.content.size > 1) blocks.push([pos + 1, pos + 1 + node.content.size]);
      return !node.isTextblock;
    });
    if (!blocks.length) return;
    const [from, to] = r.pick(blocks);
    const a = from + r.int(to - from);
    editor.view.dispatch(editor.state.tr.delete(a, Math.min(to - 1, a + 1 + r.int(5))));
  },
  // Enter, and Backspace at the start of a block.
  (editor, r) => {
    const positions = textPositions(editor.state.doc);
    if (!positions.length) return;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, r.pick(positions))));
    pressKey(editor, r.next() < 0.5 ? 'Enter' : 'Backspace');
  },
  // A whole top-level block deleted.
  (editor, r) => {
    const { doc } = editor.state;
    if (doc.childCount < 2) return;
    const index = r.int(doc.childCount);
    let pos = 0;
    for (let i = 0; i < index; i++) pos += doc.child(i).nodeSize;
    editor.view.dispatch(editor.state.tr.delete(pos, pos + doc.child(index).nodeSize));
  },
  // Bold over a few characters.
  (editor, r) => {
    const positions = textPositions(editor.state.doc);
    if (positions.length < 2) return;
    const at = r.int(positions.length - 1);
    const from = positions[at];
    const to = positions[Math.min(positions.length - 1, at + 1 + r.int(4))];
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));
    editor.commands.toggleBold();
  },
  // Undo of the last step.
  (editor) => void pressKey(editor, 'z', { ctrl: true }),
];

type Added = (node: DocNode, parent: DocNode, index: number) => boolean;

/** The nodes without those `added` tells, but for one that is all its parent holds. */
function withoutAdded(parent: DocNode, added: Added): Fragment {
  const kept: DocNode[] = [];
  parent.forEach((node, _offset, i) => {
    if (parent.childCount > 1 && added(node, parent, i)) return;
    kept.push(node.isTextblock || node.isLeaf ? node : node.copy(withoutAdded(node, added)));
  });
  return Fragment.fromArray(kept);
}

/**
 * The document as the user reads it (white space outside code as one blank), less the empty
 * paragraphs the editor adds on opening (`added`), and less what Markdown cannot hold apart:
 * empty paragraphs at its end, two lists of one kind next to each other, which read as one list,
 * a quote or list item with nothing in it, which the converter writes as nothing, and a line
 * break that starts or ends a paragraph, which it writes as the paragraph's start or end.
 */
function reading(doc: DocNode, added: Added): string[] {
  // An address the reader percent-encodes is the same address.
  const decoded = (key: string) => key.replace(/(?:%[0-9A-F]{2})+/gi, (run) => {
    try {
      return decodeURIComponent(run);
    } catch {
      return run;
    }
  });
  const keys = readingOf(withoutAdded(doc, added))
    .map((key) =>
      key
        .replace(/(paragraph[^:]*:\[)(?:"\\u0000hardBreak\[\]\|",?)+/g, '$1')
        .replace(/(paragraph[^:]*:\["\|) /g, '$1')
        .replace(/,?"\\u0000hardBreak\[\]\|"\]/g, ']'),
    )
    .filter((key) => !/^blockquote\[\]\[(?:paragraph\[\]:\[\],?)+\]$/.test(key))
    .map((key) => decoded(key).replace(/,?listItem\[\]\[paragraph\[\]:\[\]\]/g, '').replace(/\[,/g, '['))
    .filter((key) => !/^(?:bulletList|orderedList)(?:\[\]|[^[]*)\[\]$/.test(key));
  while (keys.length && /^paragraph\{?[^:]*:\[\]$/.test(keys[keys.length - 1])) keys.pop();
  const joined: string[] = [];
  for (const key of keys) {
    const last = joined[joined.length - 1];
    const list = /^(bulletList|orderedList|taskList)(\[\]|[^[]*)\[(.*)\]$/.exec(key);
    const before = last && /^(bulletList|orderedList|taskList)(\[\]|[^[]*)\[(.*)\]$/.exec(last);
    if (list && before && list[1] === before[1]) joined[joined.length - 1] = `${before[1]}${before[2]}[${before[3]},${list[3]}]`;
    else joined.push(key);
  }
  return joined;
}

let editors: Editor[] = [];
afterEach(() => {
  // Each editor's element too: a document that keeps growing makes every later test slower.
  for (const editor of editors) {
    const element = editor.options.element as Element | undefined;
    editor.destroy();
    element?.remove();
  }
  editors = [];
});

function open(body: string): { editor: Editor; source: NoteSource } {
  const source = NoteSource.read(body);
  const editor = makeEditor('');
  editors.push(editor);
  loadNoteContent(editor, { html: source.html ?? markdownToEditorHtml(body), body, source }, W, noteSourceIO(editor.schema, W));
  return { editor, source };
}

function save(editor: Editor, source: NoteSource): string {
  return source.write(editor.state.doc)?.body ?? editorHtmlToMarkdown(assetUrlsToImageRefs(editor.getHTML(), W));
}

const MARKER = '<!-- vardik-empty-line -->';

/**
 * The paragraphs that show nothing which are the document's own: all but those the editor added
 * when the note opened, where they still stand in a node of the kind they were added in.
 */
function ownBlankParagraphs(doc: DocNode, added: Added): number {
  let own = 0;
  doc.descendants((node, _pos, parent, index) => {
    const blank = node.type.name === 'paragraph' && /^\s*$/.test(node.textContent) && node.content.size === node.textContent.length;
    if (blank && !added(node, parent ?? doc, index)) own += 1;
    return !node.isTextblock;
  });
  return own;
}

const isEmptyParagraph = (node: DocNode) => node.type.name === 'paragraph' && node.childCount === 0;
/** An empty paragraph where opening a note puts one. */
const addedOnOpening: Added = (node, parent, index) => standsWhereOpeningAdds(node, parent.type, parent.maybeChild(index + 1), index === 0);

/**
 * The empty paragraphs the editor added when it loaded `loaded`, where they still stand in a node
 * of the kind they were added in, and any that stands where opening adds one.
 */
function addedOnLoading(loaded: DocNode): Added {
  const added = new Map<DocNode, string>();
  loaded.descendants((node, _pos, parent) => {
    if (isEmptyParagraph(node)) added.set(node, (parent ?? loaded).type.name);
    return !node.isTextblock;
  });
  // At the end of the note, opening adds one only after a block that is not a paragraph.
  const atEndAfterParagraph = (parent: DocNode, index: number) => index === parent.childCount - 1 && parent.maybeChild(index - 1)?.type.name === 'paragraph';
  return (node, parent, index) => (added.get(node) === parent.type.name && !atEndAfterParagraph(parent, index)) || addedOnOpening(node, parent, index);
}

describe.each([...fixtures, ...variants, ...examples])('$name', ({ name, body }) => {
  it('saves as read without an edit, and what random edits save opens to the document edited', () => {
    const first = open(body);
    // A note whose raw HTML nests across its blocks may be read whole; every fixture maps block by block.
    if (!name.startsWith('example')) expect(first.source.bound, 'the body maps to the document').toBe(true);
    expect(save(first.editor, first.source)).toBe(body);
    for (let seed = 1; seed <= Number(process.env.SEEDS ?? 4); seed++) {
      const r = random(seed * 7919 + body.length);
      const { editor, source } = open(body);
      const added = addedOnLoading(editor.state.doc);
      const steps = 1 + r.int(Number(process.env.STEPS ?? 3));
      for (let i = 0; i < steps; i++) {
        const edit = r.pick(EDITS);
        if (process.env.REPLAY && body.startsWith(process.env.REPLAY)) console.log(`seed ${seed} step ${i} going edit ${EDITS.indexOf(edit)}`);
        edit(editor, r);
        if (process.env.REPLAY && body.startsWith(process.env.REPLAY)) console.log(`seed ${seed} step ${i} edit ${EDITS.indexOf(edit)}: ${editor.state.doc.toString()} ${JSON.stringify(source.write(editor.state.doc)?.body)}`);
      }
      const written = save(editor, source);
      expect(written.split(MARKER).length - 1, `seed ${seed}: no empty-line marker the document's own empty paragraphs do not account for\n${written}`).toBeLessThanOrEqual(
        ownBlankParagraphs(editor.state.doc, added),
      );
      const reopened = open(written);
      if (process.env.DIAG) {
        const whole = editorHtmlToMarkdown(assetUrlsToImageRefs(editor.getHTML(), W));
        const mine = JSON.stringify(reading(reopened.editor.state.doc, addedOnOpening)) === JSON.stringify(reading(editor.state.doc, added));
        const conv = JSON.stringify(reading(open(whole).editor.state.doc, addedOnOpening)) === JSON.stringify(reading(editor.state.doc, added));
        if (!mine) console.log(`DIAG ${conv ? 'MINE' : 'CONVERTER'} seed ${seed}\n--- body\n${body}\n--- written\n${written}\n--- whole\n${whole}\n--- edited\n${JSON.stringify(reading(editor.state.doc, added))}\n--- reopened\n${JSON.stringify(reading(reopened.editor.state.doc, addedOnOpening))}`);
        continue;
      }
      expect(reading(reopened.editor.state.doc, addedOnOpening), `seed ${seed}: what was saved opens as edited\n${written}`).toEqual(reading(editor.state.doc, added));
    }
  });
});
