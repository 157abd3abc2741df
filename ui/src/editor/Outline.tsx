import { useLanguage } from '../i18n/useLanguage';

export default function Outline() {
  const { t } = useLanguage();
  return (
    <div className="outline-container">
      <div className="outline-title">{t('outline')}</div>
    </div>
  );
}
