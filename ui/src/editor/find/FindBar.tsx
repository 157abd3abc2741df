// The strip between the formatting toolbar and the text: find and replace inputs, the count,
// the case toggle and the buttons.
import { ChevronDown, ChevronUp, Search, X } from 'lucide-react';
import type { KeyboardEvent } from 'react';
import { useLanguage } from '../../i18n/useLanguage';
import { findCountText, type FindBarState } from './useFindBar';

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
      <span className={find.notFound ? 'editor-find-count is-not-found' : 'editor-find-count'} aria-live="polite">
        {findCountText(find, t('noMatchesFound'))}
      </span>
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

/** The strip of markers along the right edge of the scroll area; a click goes to the match. */
export function FindMarkers({ find }: { find: FindBarState }) {
  if (!find.open || find.markers.length === 0) return null;
  return (
    <div className="editor-find-markers" aria-hidden="true">
      {find.markers.map((marker) => (
        <button
          key={marker.index}
          type="button"
          tabIndex={-1}
          className={marker.index === find.activeIndex ? 'editor-find-marker is-active' : 'editor-find-marker'}
          style={{ top: `${marker.topPercent}%` }}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => find.goTo(marker.index)}
        />
      ))}
    </div>
  );
}
