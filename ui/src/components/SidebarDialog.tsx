import { X } from 'lucide-react';
import { useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useLanguage } from '../i18n/useLanguage';

interface Props {
  title: string;
  className: string;
  onClose(): void;
  children: ReactNode;
  footer: ReactNode;
}

/** The backdrop and box of the sidebar's own dialogs, over the whole window. */
export function SidebarDialog({ title, className, onClose, children, footer }: Props) {
  const { t } = useLanguage();
  // A press that starts inside the box and ends on the backdrop is no backdrop click.
  const pressedBackdrop = useRef(false);

  return createPortal(
    <div
      className="dialog-overlay"
      onMouseDown={(event) => {
        pressedBackdrop.current = event.target === event.currentTarget;
      }}
      onClick={(event) => {
        if (pressedBackdrop.current && event.target === event.currentTarget) onClose();
        pressedBackdrop.current = false;
      }}
    >
      <div className={`dialog ${className}`} role="dialog" aria-modal="true" aria-label={title}>
        <div className="dialog-header">
          <h2 className="dialog-title">{title}</h2>
          <button type="button" className="dialog-close" aria-label={t('close')} title={t('close')} onClick={onClose}>
            <X size={18} strokeWidth={2} aria-hidden />
          </button>
        </div>
        <div className="dialog-body">{children}</div>
        <div className="dialog-footer">{footer}</div>
      </div>
    </div>,
    document.body,
  );
}
