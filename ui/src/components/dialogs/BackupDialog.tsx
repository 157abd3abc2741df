import { useLanguage } from '../../i18n/useLanguage';
import { useUiStore } from '../../stores/uiStore';

export default function BackupDialog() {
  const { t } = useLanguage();
  const closeDialog = useUiStore((s) => s.closeDialog);
  return (
    <div className="dialog-overlay" onClick={closeDialog}>
      <div className="dialog" role="dialog" aria-label={t('backupRestore')} onClick={(e) => e.stopPropagation()}>
        <div className="dialog-header">
          <h2>{t('backupRestore')}</h2>
        </div>
        <div className="dialog-body" />
        <div className="dialog-footer">
          <button type="button" className="btn" onClick={closeDialog}>
            {t('close')}
          </button>
        </div>
      </div>
    </div>
  );
}
