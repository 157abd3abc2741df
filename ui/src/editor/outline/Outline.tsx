// The panel beside the editor: the open note's headings; a click scrolls the editor to one.
import type { Editor } from '@tiptap/core';
import { memo, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState, type RefObject } from 'react';
import { useLanguage } from '../../i18n/useLanguage';
import { useNoteStore } from '../../stores/noteStore';
import { watchScroller } from '../../watchScroller';
import { getOpenEditor, useOpenEditor } from '../openEditor';
import { SURFACE_CLASS } from '../useNoteEditor';
import { outlineEntries, SHOWN_HEADINGS, type OutlineEntry } from './outlineEntries';
import { OutlineTracker } from './outlineTracker';
import { rowOffsets, rowWindow } from './rowWindow';

function scrollToHeading(entry: OutlineEntry) {
  const surface = document.querySelector(`.${SURFACE_CLASS}`);
  const heading = surface?.querySelectorAll(SHOWN_HEADINGS)[entry.index];
  heading?.scrollIntoView({ behavior: 'smooth', block: 'start' });
}

/** The headings as the editor holds them, followed through every change of its document. */
function useEditorOutline(editor: Editor): OutlineEntry[] {
  const tracker = useMemo(() => new OutlineTracker(editor.state.doc), [editor]);
  const [, entriesChanged] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const follow = () => {
      if (tracker.update(editor.state.doc)) entriesChanged();
    };
    follow();
    editor.on('transaction', follow);
    return () => {
      editor.off('transaction', follow);
    };
  }, [editor, tracker]);
  return tracker.entries;
}

/**
 * Without an editor (its module still loading, or it failed), the headings of the note's HTML.
 * Read after the editor had its turn: once it is there, its document is read instead.
 */
function useStoredOutline(): OutlineEntry[] | null {
  const content = useNoteStore((s) => s.currentContent);
  const [entries, setEntries] = useState<OutlineEntry[] | null>(null);
  useEffect(() => {
    if (!getOpenEditor()) setEntries(outlineEntries(content));
  }, [content]);
  return entries;
}

interface ListProps {
  /** Null while not read yet. */
  entries: OutlineEntry[] | null;
  activeId: string | null;
  onChoose(entry: OutlineEntry): void;
  /** The panel's scrolling body, which holds the rows. */
  scroller: RefObject<HTMLDivElement | null>;
}

const OutlineRow = memo(function OutlineRow({ entry, active, onChoose }: { entry: OutlineEntry; active: boolean; onChoose(entry: OutlineEntry): void }) {
  return (
    <div
      role="button"
      tabIndex={0}
      className={`outline-item h${entry.level}${active ? ' active' : ''}`}
      style={{ paddingLeft: (entry.level - 1) * 12 + 8 }}
      title={entry.text}
      onClick={() => onChoose(entry)}
      onKeyDown={(event) => {
        if (event.key !== 'Enter' && event.key !== ' ') return;
        event.preventDefault();
        onChoose(entry);
      }}
    >
      {entry.text}
    </div>
  );
});

/** Up to this many entries every row is drawn; a longer list draws the rows near the visible part. */
export const WHOLE_LIST_MAX = 200;
// A row's height with the margin it shares with the next, until one of its level is drawn.
const ROW_HEIGHT_GUESS = 34;

/**
 * The rows of a long list near the visible part of the scroller (a screen above and below it),
 * between spacers as high as the rows they stand for: opening a note with a thousand headings
 * draws some eighty rows. Row heights are learnt per level from rows drawn.
 */
function WindowedRows({ entries, activeId, onChoose, scroller }: Omit<ListProps, 'entries'> & { entries: OutlineEntry[] }) {
  // Before layout (or without one) the window's height is the best guess of what will show.
  const [view, setView] = useState({ top: 0, height: window.innerHeight });
  const [heights, setHeights] = useState<ReadonlyMap<number, number>>(() => new Map());
  const drawn = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const read = () => {
      const now = { top: element.scrollTop, height: element.clientHeight || window.innerHeight };
      setView((old) => (old.top === now.top && old.height === now.height ? old : now));
    };
    read();
    return watchScroller(element, read);
  }, [scroller]);

  const offsets = useMemo(() => {
    const known = [...heights.values()];
    const fallback = known.length > 0 ? known.reduce((a, b) => a + b) / known.length : ROW_HEIGHT_GUESS;
    return rowOffsets(entries.map((entry) => heights.get(entry.level) ?? fallback));
  }, [entries, heights]);
  const { first, end, above, below } = rowWindow(offsets, view.top - view.height, view.top + 2 * view.height);
  const shown = entries.slice(first, end);

  // Only rows of a level not measured yet are read: reading lays out the page at once.
  useLayoutEffect(() => {
    const unknown = shown.some((entry) => !heights.has(entry.level));
    const rows = drawn.current?.parentElement?.children;
    if (!unknown || !rows) return;
    const learnt = new Map(heights);
    shown.forEach((entry, i) => {
      const row = rows[i + 1];
      if (learnt.has(entry.level) || !(row instanceof HTMLElement)) return;
      const style = getComputedStyle(row);
      const height = row.getBoundingClientRect().height + Math.max(parseFloat(style.marginTop) || 0, parseFloat(style.marginBottom) || 0);
      if (height > 0) learnt.set(entry.level, height);
    });
    if (learnt.size > heights.size) setHeights(learnt);
  });

  return (
    <>
      <div ref={drawn} className="outline-spacer" style={{ height: above }} aria-hidden="true" />
      {shown.map((entry) => (
        <OutlineRow key={entry.id} entry={entry} active={entry.id === activeId} onChoose={onChoose} />
      ))}
      <div className="outline-spacer" style={{ height: below }} aria-hidden="true" />
    </>
  );
}

function OutlineList({ entries, ...rest }: ListProps) {
  const { t } = useLanguage();
  if (entries === null) return null;
  if (entries.length === 0) return <div className="sidebar-empty">{t('noHeadingsFound')}</div>;
  if (entries.length > WHOLE_LIST_MAX) return <WindowedRows entries={entries} {...rest} />;
  return entries.map((entry) => <OutlineRow key={entry.id} entry={entry} active={entry.id === rest.activeId} onChoose={rest.onChoose} />);
}

function EditorOutline({ editor, ...list }: Omit<ListProps, 'entries'> & { editor: Editor }) {
  return <OutlineList entries={useEditorOutline(editor)} {...list} />;
}

function StoredOutline(list: Omit<ListProps, 'entries'>) {
  return <OutlineList entries={useStoredOutline()} {...list} />;
}

export default function Outline() {
  const { t } = useLanguage();
  const editor = useOpenEditor();
  const [activeId, setActiveId] = useState<string | null>(null);
  const [onChoose] = useState(() => (entry: OutlineEntry) => {
    setActiveId(entry.id);
    scrollToHeading(entry);
  });
  const scroller = useRef<HTMLDivElement>(null);

  return (
    <div className="outline-panel">
      <div className="outline-header">{t('outline')}</div>
      <div className="outline-content" ref={scroller}>
        {editor ? (
          <EditorOutline editor={editor} activeId={activeId} onChoose={onChoose} scroller={scroller} />
        ) : (
          <StoredOutline activeId={activeId} onChoose={onChoose} scroller={scroller} />
        )}
      </div>
    </div>
  );
}
