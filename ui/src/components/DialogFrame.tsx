import { X } from 'lucide-react';
import { useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useLanguage } from '../i18n/useLanguage';

interface Props {
  /** Classes of the box after "dialog". */
  className: string;
  title: string;
  /** Shown in the heading before the title. */
  titleIcon?: ReactNode;
  /** The heading's id, by which the box is named; without one the box carries the title as its label. */
  titleId?: string;
  role?: 'dialog' | 'alertdialog';
  modal?: boolean;
  /** The close button shows a cross icon with a tooltip, rather than the "×" sign. */
  closeIcon?: 'plain' | 'with-tooltip';
  /** Drawn from the document's body, over the whole window whatever holds the dialog. */
  portal?: boolean;
  onClose(): void;
  children: ReactNode;
  footer: ReactNode;
}

/** The backdrop, box, header and close button that every dialog of the page shares. */
export function DialogFrame(props: Props) {
  const { className, title, titleIcon, titleId, role = 'dialog', modal, closeIcon, portal, onClose, children, footer } = props;
  const { t } = useLanguage();
  // A press that starts inside the box and ends on the backdrop is no backdrop click.
  const pressedInBox = useRef(false);

  const frame = (
    <div
      className="dialog-overlay"
      onMouseDown={(event) => {
        pressedInBox.current = event.target !== event.currentTarget;
      }}
      onClick={(event) => {
        if (!pressedInBox.current && event.target === event.currentTarget) onClose();
        pressedInBox.current = false;
      }}
    >
      <div
        className={`dialog ${className}`}
        role={role}
        aria-modal={modal ? 'true' : undefined}
        aria-label={titleId === undefined ? title : undefined}
        aria-labelledby={titleId}
        onClick={(event) => event.stopPropagation()}
      >
        <div className="dialog-header">
          <h2 className="dialog-title" id={titleId}>
            {titleIcon}
            {title}
          </h2>
          <button
            type="button"
            className="dialog-close"
            aria-label={t('close')}
            title={closeIcon === 'with-tooltip' ? t('close') : undefined}
            onClick={onClose}
          >
            {closeIcon === undefined ? '×' : <X size={18} strokeWidth={2} aria-hidden />}
          </button>
        </div>
        <div className="dialog-body">{children}</div>
        <div className="dialog-footer">{footer}</div>
      </div>
    </div>
  );
  return portal ? createPortal(frame, document.body) : frame;
}
