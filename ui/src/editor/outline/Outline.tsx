// The panel beside the editor: the open note's headings; a click scrolls the editor to one.
import type { Editor } from '@tiptap/core';
import { memo, useEffect, useMemo, useReducer, useState } from 'react';
import { useLanguage } from '../../i18n/useLanguage';
import { useNoteStore } from '../../stores/noteStore';
import { getOpenEditor, useOpenEditor } from '../openEditor';
import { SURFACE_CLASS } from '../useNoteEditor';
import { outlineEntries, SHOWN_HEADINGS, type OutlineEntry } from './outlineEntries';
import { OutlineTracker } from './outlineTracker';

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

function OutlineList({ entries, activeId, onChoose }: ListProps) {
  const { t } = useLanguage();
  if (entries === null) return null;
  if (entries.length === 0) return <div className="sidebar-empty">{t('noHeadingsFound')}</div>;
  return entries.map((entry) => <OutlineRow key={entry.id} entry={entry} active={entry.id === activeId} onChoose={onChoose} />);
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

  return (
    <div className="outline-panel">
      <div className="outline-header">{t('outline')}</div>
      <div className="outline-content">
        {editor ? (
          <EditorOutline editor={editor} activeId={activeId} onChoose={onChoose} />
        ) : (
          <StoredOutline activeId={activeId} onChoose={onChoose} />
        )}
      </div>
    </div>
  );
}
