// Shows the new session-lock code once. Copying it locks the session; only its two buttons act.
import { Check, Copy, Shield, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useLanguage } from '../../i18n/useLanguage';
import { useUiStore } from '../../stores/uiStore';
import { useFocusReturn, wrapTab } from './focusTrap';

const LOCK_DELAY_MS = 400;

export function SecModeCodeModal({ onClose, onLock }: { onClose(): void; onLock(): void }) {
  const { t } = useLanguage();
  const code = useUiStore((s) => s.secmodeCode);
  const clearSecmodeCode = useUiStore((s) => s.clearSecmodeCode);
  const [copied, setCopied] = useState(false);
  const card = useRef<HTMLDivElement>(null);
  const copyButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (code === null) onClose();
  }, [code, onClose]);

  useEffect(() => {
    copyButton.current?.focus();
  }, []);

  useFocusReturn(card);

  if (code === null) return null;

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(code);
    } catch (error) {
      console.error('Failed to copy code:', error);
      return;
    }
    setCopied(true);
    setTimeout(onLock, LOCK_DELAY_MS);
  };

  const cancel = () => {
    clearSecmodeCode();
    onClose();
  };

  // On the page's root: a stacking context of the toolbar that renders it must not hold it down.
  return createPortal(
    <div
      className="secmode-modal-overlay"
      role="dialog"
      aria-modal="true"
      aria-labelledby="secmode-modal-title"
      onKeyDown={(e) => {
        if (card.current) wrapTab(card.current, e);
        e.stopPropagation();
      }}
      onMouseDown={(e) => {
        if (!card.current?.contains(e.target as Node)) e.preventDefault();
      }}
    >
      <div className="secmode-modal-card" ref={card}>
        <div className="secmode-modal-icon">
          <Shield size={32} />
        </div>
        <h2 className="secmode-modal-title" id="secmode-modal-title">
          {t('secmodeActiveTitle')}
        </h2>
        <p className="secmode-modal-text">{t('secmodeDescription')}</p>
        <div className="secmode-code-row" aria-label={code}>
          {[...code].map((digit, index) => (
            <span key={index} className="secmode-code-digit">
              {digit}
            </span>
          ))}
        </div>
        <div className="secmode-modal-actions">
          <button
            ref={copyButton}
            type="button"
            className={copied ? 'secmode-btn secmode-btn-primary copied' : 'secmode-btn secmode-btn-primary'}
            disabled={copied}
            onClick={() => void copy()}
          >
            {copied ? <Check size={16} /> : <Copy size={16} />}
            {copied ? t('copied') : t('copyCode')}
          </button>
          <button type="button" className="secmode-btn secmode-btn-secondary" disabled={copied} onClick={cancel}>
            <X size={16} />
            {t('cancel')}
          </button>
        </div>
        <p className="secmode-modal-warning">{t('secmodeWarning')}</p>
      </div>
    </div>,
    document.body,
  );
}
