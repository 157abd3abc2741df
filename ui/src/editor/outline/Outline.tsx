// The panel beside the editor: the open note's headings; a click scrolls the editor to one.
import { useMemo, useState } from 'react';
import { useLanguage } from '../../i18n/useLanguage';
import { useNoteStore } from '../../stores/noteStore';
import { SURFACE_CLASS } from '../useNoteEditor';
import { outlineEntries, SHOWN_HEADINGS, type OutlineEntry } from './outlineEntries';

function scrollToHeading(entry: OutlineEntry) {
  const surface = document.querySelector(`.${SURFACE_CLASS}`);
  const heading = surface?.querySelectorAll(SHOWN_HEADINGS)[entry.index];
  heading?.scrollIntoView({ behavior: 'smooth', block: 'start' });
}

export default function Outline() {
  const { t } = useLanguage();
  const content = useNoteStore((s) => s.currentContent);
  const entries = useMemo(() => outlineEntries(content), [content]);
  const [activeId, setActiveId] = useState<string | null>(null);

  return (
    <div className="outline-panel">
      <div className="outline-header">{t('outline')}</div>
      <div className="outline-content">
        {entries.length === 0 ? (
          <div className="sidebar-empty">{t('noHeadingsFound')}</div>
        ) : (
          entries.map((entry) => (
            <div
              key={entry.id}
              role="button"
              tabIndex={0}
              className={`outline-item h${entry.level}${entry.id === activeId ? ' active' : ''}`}
              style={{ paddingLeft: (entry.level - 1) * 12 + 8 }}
              title={entry.text}
              onClick={() => {
                setActiveId(entry.id);
                scrollToHeading(entry);
              }}
              onKeyDown={(event) => {
                if (event.key !== 'Enter' && event.key !== ' ') return;
                event.preventDefault();
                setActiveId(entry.id);
                scrollToHeading(entry);
              }}
            >
              {entry.text}
            </div>
          ))
        )}
      </div>
    </div>
  );
}
