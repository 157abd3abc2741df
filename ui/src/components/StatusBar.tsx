import { format } from 'date-fns';
import { useLanguage } from '../i18n/useLanguage';
import { useNoteStore } from '../stores/noteStore';

/** Local "yyyy-MM-dd HH:mm"; a text that is no date is shown as it stands. */
export function statusTime(text: string): string {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : format(date, 'yyyy-MM-dd HH:mm');
}

export function StatusBar() {
  const { t } = useLanguage();
  const note = useNoteStore((s) => s.currentNote);
  const isDirty = useNoteStore((s) => s.isDirty);

  if (!note) {
    return (
      <footer className="status-bar">
        <span className="status-bar-item">{t('ready')}</span>
      </footer>
    );
  }
  return (
    <footer className="status-bar">
      {note.platform && (
        <span className={`status-bar-item platform-${note.platform}`}>{note.platform.toUpperCase()}</span>
      )}
      {note.risk_level && (
        <span className={`status-bar-item risk-${note.risk_level}`}>
          {t('risk')}: {note.risk_level.toUpperCase()}
        </span>
      )}
      <span className="status-bar-item">{note.verified ? `✓ ${t('verified')}` : `○ ${t('unverified')}`}</span>
      <div className="status-bar-right">
        <span className="status-bar-item">
          {t('updated')}: {statusTime(note.updated ?? '')}
        </span>
        <span className={isDirty ? 'status-indicator dirty' : 'status-indicator saved'}>
          {isDirty ? t('unsaved') : t('saved')}
        </span>
      </div>
    </footer>
  );
}
