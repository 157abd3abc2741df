import { useEffect } from 'react';
import { invokeCommand } from '../host';
import { useLanguage } from '../i18n/useLanguage';
import { useNoteStore } from '../stores/noteStore';
import { CLOSE_REQUESTED, closeWindowSafely, onCloseRequested } from './windowClose';

function windowCommand(name: 'minimize_window' | 'maximize_window', label: string) {
  invokeCommand(name).catch((error: unknown) => console.error(`[TitleBar] ${label} failed:`, error));
}

const glyph = { width: 10, height: 10, viewBox: '0 0 10 10', 'aria-hidden': true } as const;

export function TitleBar() {
  const { t } = useLanguage();
  const title = useNoteStore((s) => s.currentNote?.title ?? null);
  const isDirty = useNoteStore((s) => s.isDirty);

  useEffect(() => {
    window.addEventListener(CLOSE_REQUESTED, onCloseRequested);
    return () => window.removeEventListener(CLOSE_REQUESTED, onCloseRequested);
  }, []);

  return (
    <header className="title-bar" data-vardik-drag-region="">
      <span className="title-bar-logo">Vardik</span>
      <span className="title-bar-filename">
        {title === null ? t('noNoteSelected') : `${title}${isDirty ? ' •' : ''}`}
      </span>
      <div className="title-bar-controls" data-vardik-no-drag="">
        <button
          type="button"
          className="title-bar-btn"
          title={t('minimize')}
          aria-label={t('minimize')}
          onClick={() => windowCommand('minimize_window', 'minimize')}
        >
          <svg {...glyph}>
            <rect x="0" y="4.5" width="10" height="1" fill="currentColor" />
          </svg>
        </button>
        <button
          type="button"
          className="title-bar-btn"
          title={t('maximize')}
          aria-label={t('maximize')}
          onClick={() => windowCommand('maximize_window', 'maximize')}
        >
          <svg {...glyph}>
            <rect x="0.5" y="0.5" width="9" height="9" fill="none" stroke="currentColor" strokeWidth="1" />
          </svg>
        </button>
        <button
          type="button"
          className="title-bar-btn close"
          title={t('close')}
          aria-label={t('close')}
          onClick={() => void closeWindowSafely()}
        >
          <svg {...glyph}>
            <path d="M1 1 L9 9 M9 1 L1 9" stroke="currentColor" strokeWidth="1.2" strokeLinecap="round" />
          </svg>
        </button>
      </div>
    </header>
  );
}
