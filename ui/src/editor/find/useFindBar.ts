// The find bar's state for one editor: opening on the window event, matches that follow every
// edit, the active match, replacing; the highlights and the markers come from hooks of their own.
import type { Editor } from '@tiptap/core';
import { TextSelection, type Transaction } from '@tiptap/pm/state';
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { FIND_IN_NOTE } from '../../windowEvents';
import { needleOf } from './findMatches';
import { MatchList } from './matchList';
import { MatchTracker } from './matchTracker';
import { replaceAllTransaction } from './replaceAll';
import { replaceMatchTransaction } from './replaceMatches';
import { useFindHighlights } from './useFindHighlights';
import { useFindMarkers } from './useFindMarkers';

// Below this size (about 250 KB of text) a note is searched on every key, which then costs less
// than the time between two keys; above it, once the typing pauses.
const SEARCH_AT_ONCE_UP_TO = 250_000;
const TYPING_PAUSE_MS = 150;

export function useFindBar(editor: Editor | null, container: RefObject<HTMLElement | null>) {
  const [open, setOpen] = useState(false);
  const [query, setQueryState] = useState('');
  const [replacement, setReplacement] = useState('');
  const [matchCase, setMatchCaseState] = useState(false);
  const [matches, setMatches] = useState(MatchList.empty);
  const [activeIndex, setActiveIndex] = useState(0);
  const [notFound, setNotFound] = useState(false);
  // Counts the steps that bring the active match into view.
  const [reveal, setReveal] = useState(0);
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
  // through every change of the document. In a long note a search costs more than the time
  // between two typed keys: it waits for a pause in the typing, and the matches shown meanwhile
  // are the last query's. A step, a replacement or a change of the document runs it at once.
  const current = useRef(MatchList.empty);
  const pendingSearch = useRef<(() => MatchList) | null>(null);
  useEffect(() => {
    if (!open || !editor || editor.isDestroyed || query.trim() === '') {
      current.current = MatchList.empty;
      pendingSearch.current = null;
      setMatches(MatchList.empty);
      setActiveIndex(0);
      setNotFound(false);
      return;
    }
    let tracker: MatchTracker | null = null;
    const take = (found: MatchList) => {
      current.current = found;
      setMatches(found);
      setNotFound(found.length === 0);
      setActiveIndex((at) => (found.length === 0 ? 0 : Math.min(at, found.length - 1)));
    };
    const search = (): MatchList => {
      clearTimeout(timer);
      pendingSearch.current = null;
      tracker = new MatchTracker(editor.state.doc, needleOf(query, matchCase), matchCase);
      take(tracker.list);
      return tracker.list;
    };
    const onTransaction = ({ transaction, appendedTransactions }: { transaction: Transaction; appendedTransactions: Transaction[] }) => {
      if (!tracker) {
        if (transaction.docChanged || appendedTransactions.some((tr) => tr.docChanged)) search();
        return;
      }
      if (editor.state.doc === tracker.doc) return;
      for (const tr of [transaction, ...appendedTransactions]) tracker.follow(tr);
      if (tracker.doc !== editor.state.doc) tracker.searchAgain(editor.state.doc);
      take(tracker.list);
    };
    let timer: ReturnType<typeof setTimeout> | undefined;
    if (editor.state.doc.content.size < SEARCH_AT_ONCE_UP_TO) {
      search();
    } else {
      pendingSearch.current = search;
      timer = setTimeout(search, TYPING_PAUSE_MS);
    }
    editor.on('transaction', onTransaction);
    return () => {
      clearTimeout(timer);
      pendingSearch.current = null;
      editor.off('transaction', onTransaction);
    };
  }, [open, query, matchCase, editor]);

  /** The matches of the query as it stands, searched now if the search waits for a pause. */
  const settled = useCallback((): MatchList => (pendingSearch.current ? pendingSearch.current() : current.current), []);

  useFindHighlights(editor, container, open && query.trim() !== '', matches, activeIndex, reveal);
  const markers = useFindMarkers(editor, container, open, matches);

  const goTo = useCallback(
    (index: number) => {
      const list = settled();
      if (!editor || editor.isDestroyed || index < 0 || index >= list.length) return;
      const match = list.at(index);
      const { state, view } = editor;
      view.dispatch(state.tr.setSelection(TextSelection.create(state.doc, match.from, match.to)).scrollIntoView());
      // Scrolled to the middle of the view where the active match is drawn, which measures it anyway.
      setActiveIndex(index);
      setReveal((n) => n + 1);
    },
    [editor, settled],
  );

  const next = useCallback(() => {
    const { length } = settled();
    if (length === 0) return setNotFound(true);
    setNotFound(false);
    goTo((Math.min(activeIndex, length - 1) + 1) % length);
  }, [settled, activeIndex, goTo]);

  const previous = useCallback(() => {
    const { length } = settled();
    if (length === 0) return setNotFound(true);
    setNotFound(false);
    goTo((Math.min(activeIndex, length - 1) - 1 + length) % length);
  }, [settled, activeIndex, goTo]);

  const replaceCurrent = useCallback(() => {
    const list = settled();
    if (!editor || editor.isDestroyed || list.length === 0) return setNotFound(true);
    if (!editor.isEditable) return;
    const index = Math.min(activeIndex, list.length - 1);
    // Before the change: the matches it brings (taken while it is dispatched) have the last word.
    setNotFound(false);
    setActiveIndex(index);
    editor.view.dispatch(replaceMatchTransaction(editor.state, list.at(index), replacement));
    setTimeout(focusFindInput, 0);
  }, [editor, settled, activeIndex, replacement, focusFindInput]);

  const replaceAll = useCallback(() => {
    const list = settled();
    if (!editor || editor.isDestroyed || list.length === 0) return setNotFound(true);
    if (!editor.isEditable) return;
    setNotFound(false);
    setActiveIndex(0);
    editor.view.dispatch(replaceAllTransaction(editor.state, list, replacement));
    focusFindInput();
  }, [editor, settled, replacement, focusFindInput]);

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
