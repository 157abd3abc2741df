// Highlights of the find bar as decorations. A meta value replaces the set; any other change
// of the document maps the set through it, so highlights stay on their text until the bar
// computes the matches again.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import type { FindMatch } from './findMatches';

export interface FindHighlightMeta {
  matches: FindMatch[];
  /** The index of the active match; -1 marks none. */
  activeIndex: number;
}

export const findHighlightKey = new PluginKey<DecorationSet>('findHighlight');

const MATCH_CLASS = 'editor-find-match';
const ACTIVE_CLASS = 'editor-find-match editor-find-match-active';

function decorate(state: EditorState, { matches, activeIndex }: FindHighlightMeta): DecorationSet {
  // Each highlight tells its match apart from the others (by where it starts): the view pairs
  // old and new highlights of a text by their looks otherwise, and in a run full of the same
  // word it paired each with its neighbour and wrote the whole run anew at every step.
  const decorations = matches.map((m, i) =>
    Decoration.inline(m.from, m.to, { class: i === activeIndex ? ACTIVE_CLASS : MATCH_CLASS }, { findMatchAt: m.from }),
  );
  return DecorationSet.create(state.doc, decorations);
}

export const FindHighlight = Extension.create({
  name: 'findHighlight',
  addProseMirrorPlugins() {
    return [
      new Plugin<DecorationSet>({
        key: findHighlightKey,
        state: {
          init: () => DecorationSet.empty,
          apply(tr, set, _old, state) {
            const meta = tr.getMeta(findHighlightKey) as FindHighlightMeta | undefined;
            if (meta) return decorate(state, meta);
            return tr.docChanged ? set.map(tr.mapping, tr.doc) : set;
          },
        },
        props: {
          decorations: (state) => findHighlightKey.getState(state),
        },
      }),
    ];
  },
});

/** A transaction that carries only the highlights: no change of the document, no undo step. */
export function highlightTransaction(tr: Transaction, meta: FindHighlightMeta): Transaction {
  return tr.setMeta(findHighlightKey, meta).setMeta('addToHistory', false);
}
