import { useLanguage } from '../../i18n/useLanguage';
import { useUiStore } from '../../stores/uiStore';

export default function SettingsDialog() {
  const { t } = useLanguage();
  const closeDialog = useUiStore((s) => s.closeDialog);
  return (
    <div className="dialog-overlay" onClick={closeDialog}>
      <div className="dialog" role="dialog" aria-label={t('settings')} onClick={(e) => e.stopPropagation()}>
        <div className="dialog-header">
          <h2>{t('settings')}</h2>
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
