// The strip between the formatting toolbar and the text: find and replace inputs, the count,
// the case toggle and the buttons.
import { ChevronDown, ChevronUp, Search, X } from 'lucide-react';
import { memo, type KeyboardEvent } from 'react';
import { useLanguage } from '../../i18n/useLanguage';
import type { FindMarker } from './markerLayout';
import { findCountText, type FindBarState } from './useFindBar';
import { markerOf } from './useFindMarkers';

export function FindBar({ find, readOnly = false }: { find: FindBarState; readOnly?: boolean }) {
  const { t } = useLanguage();
  if (!find.open) return null;
  const none = find.matches.length === 0;

  const keys = (onEnter: () => void, onShiftEnter: () => void) => (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      if (event.shiftKey) onShiftEnter();
      else onEnter();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      find.close();
    }
  };

  return (
    <div className="editor-find-bar">
      <div className="editor-find-input-wrap">
        <Search className="editor-find-icon" size={14} aria-hidden="true" />
        <input
          ref={find.findInput}
          className="editor-find-input"
          type="text"
          value={find.query}
          placeholder={t('findInNote')}
          aria-label={t('findInNote')}
          onChange={(event) => find.setQuery(event.target.value)}
          onKeyDown={keys(find.next, find.previous)}
        />
      </div>
      <div className="editor-find-input-wrap replace">
        <input
          className="editor-find-input"
          type="text"
          value={find.replacement}
          placeholder={t('replaceWith')}
          aria-label={t('replaceWith')}
          disabled={readOnly}
          onChange={(event) => find.setReplacement(event.target.value)}
          onKeyDown={keys(find.replaceCurrent, find.replaceAll)}
        />
      </div>
      <FindCount text={findCountText(find, t('noMatchesFound'))} notFound={find.notFound} />
      <button
        type="button"
        className={find.matchCase ? 'editor-find-toggle is-active' : 'editor-find-toggle'}
        title={t('matchCase')}
        aria-label={t('matchCase')}
        aria-pressed={find.matchCase}
        onClick={find.toggleMatchCase}
      >
        Aa
      </button>
      <button
        type="button"
        className="editor-find-action"
        title={t('replaceCurrent')}
        disabled={none || readOnly}
        onClick={find.replaceCurrent}
      >
        {t('replaceCurrent')}
      </button>
      <button
        type="button"
        className="editor-find-action"
        title={t('replaceAll')}
        disabled={none || readOnly}
        onClick={find.replaceAll}
      >
        {t('replaceAll')}
      </button>
      <button type="button" className="editor-find-btn" title={t('previousMatch')} aria-label={t('previousMatch')} disabled={none} onClick={find.previous}>
        <ChevronUp size={14} aria-hidden="true" />
      </button>
      <button type="button" className="editor-find-btn" title={t('nextMatch')} aria-label={t('nextMatch')} disabled={none} onClick={find.next}>
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      <button type="button" className="editor-find-btn" title={t('close')} aria-label={t('close')} onClick={find.close}>
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}

// The count's width comes from a copy of its text with every digit made 0, which changes only
// with the number of digits; the text itself is laid out on top. Otherwise every step to the
// next match would lay out the whole editor column again (the bar sits in it).
function FindCount({ text, notFound }: { text: string; notFound: boolean }) {
  return (
    <span className={notFound ? 'editor-find-count is-not-found' : 'editor-find-count'} data-width={text.replace(/[0-9]/g, '0')} aria-live="polite">
      <span className="editor-find-count-text">{text}</span>
    </span>
  );
}

/** The strip of markers along the right edge of the scroll area; a click goes to the marker's first match. */
export function FindMarkers({ find }: { find: FindBarState }) {
  if (!find.open || find.markers.length === 0) return null;
  const active = markerOf(find.markers, find.activeIndex);
  return (
    <div className="editor-find-markers" aria-hidden="true">
      {find.markers.map((marker, i) => (
        <MarkerButton key={marker.index} marker={marker} active={i === active} goTo={find.goTo} />
      ))}
    </div>
  );
}

// A step to the next match redraws the two markers whose state changed, not all of them.
const MarkerButton = memo(function MarkerButton({ marker, active, goTo }: { marker: FindMarker; active: boolean; goTo: (index: number) => void }) {
  return (
    <button
      type="button"
      tabIndex={-1}
      className={active ? 'editor-find-marker is-active' : 'editor-find-marker'}
      style={{ top: `${marker.topPercent}%` }}
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => goTo(marker.index)}
    />
  );
});
