import { Check, Folder, X } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { useLanguage } from '../i18n/useLanguage';

interface Props {
  text: string;
  onTextChange(text: string): void;
  onConfirm(): void;
  onCancel(): void;
}

export function NewCategoryRow({ text, onTextChange, onConfirm, onCancel }: Props) {
  const { t } = useLanguage();
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  return (
    <div className="new-category-row">
      <Folder size={15} strokeWidth={2} aria-hidden />
      <input
        ref={field}
        type="text"
        className="new-category-input"
        placeholder={t('categoryName')}
        aria-label={t('categoryName')}
        value={text}
        onChange={(event) => onTextChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') onConfirm();
          else if (event.key === 'Escape') onCancel();
        }}
      />
      <button type="button" className="new-category-action" title={t('confirm')} aria-label={t('confirm')} onClick={onConfirm}>
        <Check size={14} strokeWidth={2} aria-hidden />
      </button>
      <button type="button" className="new-category-action" title={t('cancel')} aria-label={t('cancel')} onClick={onCancel}>
        <X size={14} strokeWidth={2} aria-hidden />
      </button>
    </div>
  );
}
