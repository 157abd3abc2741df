// The find bar's state for one editor: opening on the window event, matches that follow every
// edit, the active match, replacing; the highlights and the markers come from hooks of their own.
import type { Editor } from '@tiptap/core';
import { TextSelection, type Transaction } from '@tiptap/pm/state';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { FIND_IN_NOTE, FOCUS_GLOBAL_SEARCH } from '../../windowEvents';
import { needleOf } from './findMatches';
import { MatchList } from './matchList';
import { MatchTracker } from './matchTracker';
import { replaceAllTransaction } from './replaceAll';
import { replaceMatchTransaction } from './replaceMatches';
import { useFindHighlights } from './useFindHighlights';
import { useFindMarkers } from './useFindMarkers';

/** Offset of a document position from the top of the scroll content. */
function contentOffset(editor: Editor, container: HTMLElement, pos: number): number {
  const coords = editor.view.coordsAtPos(pos);
  return container.scrollTop + coords.top - container.getBoundingClientRect().top;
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
  const [matches, setMatches] = useState(MatchList.empty);
  const [activeIndex, setActiveIndex] = useState(0);
  const [notFound, setNotFound] = useState(false);
  const findInput = useRef<HTMLInputElement>(null);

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

  // The matches: searched for when the bar, the query or the case rule change, then followed
  // through every change of the document.
  useEffect(() => {
    if (!open || !editor || editor.isDestroyed || query.trim() === '') {
      setMatches(MatchList.empty);
      setActiveIndex(0);
      setNotFound(false);
      return;
    }
    const tracker = new MatchTracker(editor.state.doc, needleOf(query, matchCase), matchCase);
    const take = () => {
      const found = tracker.list;
      setMatches(found);
      setNotFound(found.length === 0);
      setActiveIndex((current) => (found.length === 0 ? 0 : Math.min(current, found.length - 1)));
    };
    take();
    const onTransaction = ({ transaction, appendedTransactions }: { transaction: Transaction; appendedTransactions: Transaction[] }) => {
      if (editor.state.doc === tracker.doc) return;
      for (const tr of [transaction, ...appendedTransactions]) tracker.follow(tr);
      if (tracker.doc !== editor.state.doc) tracker.searchAgain(editor.state.doc);
      take();
    };
    editor.on('transaction', onTransaction);
    return () => {
      editor.off('transaction', onTransaction);
    };
  }, [open, query, matchCase, editor]);

  useFindHighlights(editor, container, open && query.trim() !== '', matches, activeIndex);
  const markers = useFindMarkers(editor, container, open, matches);

  const goTo = useCallback(
    (index: number) => {
      if (!editor || editor.isDestroyed || index < 0 || index >= matches.length) return;
      const match = matches.at(index);
      const { state, view } = editor;
      const element = container.current;
      // Measured before the change, while nothing waits to be laid out; the offset in the
      // scroll content does not move when the view scrolls.
      const offset = element ? contentOffset(editor, element, match.from) : 0;
      view.dispatch(state.tr.setSelection(TextSelection.create(state.doc, match.from, match.to)).scrollIntoView());
      element?.scrollTo({ top: Math.max(0, offset - element.clientHeight / 2), behavior: 'smooth' });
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
    // Before the change: the matches it brings (taken while it is dispatched) have the last word.
    setNotFound(false);
    setActiveIndex(index);
    editor.view.dispatch(replaceMatchTransaction(editor.state, matches.at(index), replacement));
    setTimeout(focusFindInput, 0);
  }, [editor, matches, activeIndex, replacement, focusFindInput]);

  const replaceAll = useCallback(() => {
    if (!editor || editor.isDestroyed || matches.length === 0) return setNotFound(true);
    if (!editor.isEditable) return;
    setNotFound(false);
    setActiveIndex(0);
    editor.view.dispatch(replaceAllTransaction(editor.state, matches, replacement));
    focusFindInput();
  }, [editor, matches, replacement, focusFindInput]);

  const close = useCallback(() => {
    setOpen(false);
    setQueryState('');
    setReplacement('');
    setMatches(MatchList.empty);
    setActiveIndex(0);
    setNotFound(false);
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
