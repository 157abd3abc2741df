import { useState } from 'react';
import { useLanguage } from '../i18n/useLanguage';
import { DialogFrame } from './DialogFrame';

export type DeleteRequest = { kind: 'item'; path: string; isDir: boolean } | { kind: 'batch'; count: number };

interface Props {
  request: DeleteRequest;
  onConfirm(): Promise<void>;
  onClose(): void;
}

export function DeleteConfirmDialog({ request, onConfirm, onClose }: Props) {
  const { t } = useLanguage();
  const [deleting, setDeleting] = useState(false);
  const confirm = () => {
    setDeleting(true);
    onConfirm().finally(() => setDeleting(false));
  };
  return (
    <DialogFrame
      title={t('confirmDelete')}
      className="delete-confirm-dialog"
      closeIcon="with-tooltip"
      modal
      portal
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn-secondary" onClick={onClose}>
            {t('cancel')}
          </button>
          <button type="button" className="btn btn-danger" disabled={deleting} onClick={confirm}>
            {t('delete')}
          </button>
        </>
      }
    >
      {request.kind === 'batch' ? (
        <>
          <p>{t('deleteItems', { count: request.count })}</p>
          <p className="dialog-warning">{t('cannotBeUndone')}</p>
        </>
      ) : (
        <p>{t('deleteItemConfirm')}</p>
      )}
    </DialogFrame>
  );
}
