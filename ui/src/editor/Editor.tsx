import { useLanguage } from '../i18n/useLanguage';
import { useNoteStore } from '../stores/noteStore';

// The editing surface; the rich-text editor itself comes with its own module.
export default function Editor() {
  const { t } = useLanguage();
  const currentNote = useNoteStore((s) => s.currentNote);
  return (
    <div className="editor-container">
      {!currentNote && <div className="editor-empty">{t('noNoteSelected')}</div>}
    </div>
  );
}
