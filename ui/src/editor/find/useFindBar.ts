// The find bar's state for one editor: opening on the window event, matches that follow every
// edit, the active match, replacing, and the markers along the scroll area.
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { FIND_IN_NOTE, FOCUS_GLOBAL_SEARCH } from '../../windowEvents';
import { findMatches, type FindMatch } from './findMatches';
import { findHighlightKey, highlightTransaction } from './findHighlight';
import { replaceAllTransaction, replaceMatchTransaction } from './replaceMatches';

export interface FindMarker {
  index: number;
  topPercent: number;
}

function showHighlights(editor: Editor | null, matches: FindMatch[], activeIndex: number) {
  if (!editor || editor.isDestroyed) return;
  // Nothing shown and nothing to show: no transaction at all.
  if (matches.length === 0 && findHighlightKey.getState(editor.state)?.find().length === 0) return;
  editor.view.dispatch(highlightTransaction(editor.state.tr, { matches, activeIndex }));
}

/** Offset of a document position from the top of the scroll content. */
function contentOffset(editor: Editor, container: HTMLElement, pos: number): number {
  const coords = editor.view.coordsAtPos(pos);
  return container.scrollTop + coords.top - container.getBoundingClientRect().top;
}

/** Counts every change of the document, so the matches can follow it. */
function useDocVersion(editor: Editor | null): number {
  const [version, setVersion] = useState(0);
  useEffect(() => {
    if (!editor) return;
    const onTransaction = ({ transaction }: { transaction: { docChanged: boolean } }) => {
      if (transaction.docChanged) setVersion((v) => v + 1);
    };
    editor.on('transaction', onTransaction);
    return () => {
      editor.off('transaction', onTransaction);
    };
  }, [editor]);
  return version;
}

/** With no note open, a find request goes to the global search instead. */
export function useFindRedirect(): void {
  useEffect(() => {
    const onFind = () => window.dispatchEvent(new Event(FOCUS_GLOBAL_SEARCH));
    window.addEventListener(FIND_IN_NOTE, onFind);
    return () => window.removeEventListener(FIND_IN_NOTE, onFind);
  }, []);
}

export function useFindBar(editor: Editor | null, container: RefObject<HTMLElement | null>) {
  const [open, setOpen] = useState(false);
  const [query, setQueryState] = useState('');
  const [replacement, setReplacement] = useState('');
  const [matchCase, setMatchCaseState] = useState(false);
  const [matches, setMatches] = useState<FindMatch[]>([]);
  const [activeIndex, setActiveIndex] = useState(0);
  const [notFound, setNotFound] = useState(false);
  const [markers, setMarkers] = useState<FindMarker[]>([]);
  const findInput = useRef<HTMLInputElement>(null);
  // Edits only matter while the bar is open.
  const docVersion = useDocVersion(open ? editor : null);

  const focusFindInput = useCallback(() => {
    findInput.current?.focus();
    findInput.current?.select();
  }, []);

  // Opening, or opening again: the find input gets the focus with its text selected, as soon
  // as it is drawn. A timer or a frame later is too late: keys typed meanwhile would land
  // elsewhere, or be selected and then typed over.
  const [focusRequest, setFocusRequest] = useState(0);
  useEffect(() => {
    const onFind = () => {
      setOpen(true);
      setFocusRequest((n) => n + 1);
    };
    window.addEventListener(FIND_IN_NOTE, onFind);
    return () => window.removeEventListener(FIND_IN_NOTE, onFind);
  }, []);
  useLayoutEffect(() => {
    if (focusRequest > 0) focusFindInput();
  }, [focusRequest, focusFindInput]);

  // The matches, after every change of the bar or of the document.
  useEffect(() => {
    const active = open && editor !== null && !editor.isDestroyed && query.trim() !== '';
    if (!active) {
      setMatches([]);
      setMarkers([]);
      setActiveIndex(0);
      setNotFound(false);
      showHighlights(editor, [], -1);
      return;
    }
    const found = findMatches(editor.state.doc, query, matchCase);
    setMatches(found);
    setNotFound(found.length === 0);
    setActiveIndex((current) => (found.length === 0 ? 0 : Math.min(current, found.length - 1)));
  }, [open, query, matchCase, editor, docVersion]);

  // The highlights, with the active one marked.
  useEffect(() => {
    if (!open || query.trim() === '') return;
    if (matches.length === 0) showHighlights(editor, [], -1);
    else showHighlights(editor, matches, Math.min(activeIndex, matches.length - 1));
  }, [open, query, matches, activeIndex, editor]);

  // The markers: where each match sits in the whole scroll content, in percent.
  useEffect(() => {
    const element = container.current;
    if (!open || !editor || !element || matches.length === 0) {
      setMarkers([]);
      return;
    }
    const compute = () => {
      if (editor.isDestroyed) return;
      const height = Math.max(element.scrollHeight, 1);
      setMarkers(
        matches.map((m, index) => {
          const percent = (contentOffset(editor, element, m.from) / height) * 100;
          return { index, topPercent: Math.min(100, Math.max(0, percent)) };
        }),
      );
    };
    const frame = requestAnimationFrame(compute);
    window.addEventListener('resize', compute);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('resize', compute);
    };
  }, [open, matches, editor, container, docVersion]);

  const goTo = useCallback(
    (index: number) => {
      const match = matches[index];
      if (!editor || editor.isDestroyed || !match) return;
      const { state, view } = editor;
      view.dispatch(state.tr.setSelection(TextSelection.create(state.doc, match.from, match.to)).scrollIntoView());
      const element = container.current;
      if (element) {
        const target = contentOffset(editor, element, match.from) - element.clientHeight / 2;
        element.scrollTo({ top: Math.max(0, target), behavior: 'smooth' });
      }
      setActiveIndex(index);
    },
    [editor, matches, container],
  );

  const next = useCallback(() => {
    if (matches.length === 0) return setNotFound(true);
    setNotFound(false);
    goTo((activeIndex + 1) % matches.length);
  }, [matches, activeIndex, goTo]);

  const previous = useCallback(() => {
    if (matches.length === 0) return setNotFound(true);
    setNotFound(false);
    goTo((activeIndex - 1 + matches.length) % matches.length);
  }, [matches, activeIndex, goTo]);

  const replaceCurrent = useCallback(() => {
    if (!editor || editor.isDestroyed || matches.length === 0) return setNotFound(true);
    if (!editor.isEditable) return;
    const index = Math.min(activeIndex, matches.length - 1);
    editor.view.dispatch(replaceMatchTransaction(editor.state, matches[index], replacement));
    setNotFound(false);
    setActiveIndex(index);
    setTimeout(focusFindInput, 0);
  }, [editor, matches, activeIndex, replacement, focusFindInput]);

  const replaceAll = useCallback(() => {
    if (!editor || editor.isDestroyed || matches.length === 0) return setNotFound(true);
    if (!editor.isEditable) return;
    editor.view.dispatch(replaceAllTransaction(editor.state, matches, replacement));
    setNotFound(false);
    setActiveIndex(0);
    focusFindInput();
  }, [editor, matches, replacement, focusFindInput]);

  const close = useCallback(() => {
    setOpen(false);
    setQueryState('');
    setReplacement('');
    setMatches([]);
    setMarkers([]);
    setActiveIndex(0);
    setNotFound(false);
    showHighlights(editor, [], -1);
    if (editor && !editor.isDestroyed) editor.commands.focus();
  }, [editor]);

  // A new query, or a new case rule, starts again at the first match.
  const setQuery = useCallback((text: string) => {
    setQueryState(text);
    setActiveIndex(0);
  }, []);
  const toggleMatchCase = useCallback(() => {
    setMatchCaseState((on) => !on);
    setActiveIndex(0);
  }, []);

  return {
    open,
    query,
    replacement,
    matchCase,
    matches,
    activeIndex,
    notFound,
    markers,
    findInput,
    setQuery,
    setReplacement,
    toggleMatchCase,
    goTo,
    next,
    previous,
    replaceCurrent,
    replaceAll,
    close,
  };
}

export type FindBarState = ReturnType<typeof useFindBar>;

/** "0/0" for no query, the not-found text, or "3/7" for the third of seven. */
export function findCountText(state: Pick<FindBarState, 'query' | 'matches' | 'activeIndex'>, notFoundText: string): string {
  if (state.query.trim() === '') return '0/0';
  if (state.matches.length === 0) return notFoundText;
  return `${Math.min(state.activeIndex, state.matches.length - 1) + 1}/${state.matches.length}`;
}
