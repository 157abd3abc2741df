// The editor's place while no note is open. Small and without the editing framework, so the
// first screen shows it without loading the editor's module.
import { useEffect, useState } from 'react';
import { useLanguage } from '../i18n/useLanguage';
import { FIND_IN_NOTE, FOCUS_GLOBAL_SEARCH } from '../windowEvents';
import { useSaveShortcut } from './autosave';
import './editor.css';

/** With no note open, a find request goes to the global search instead. */
function useFindRedirect(): void {
  useEffect(() => {
    const onFind = () => window.dispatchEvent(new Event(FOCUS_GLOBAL_SEARCH));
    window.addEventListener(FIND_IN_NOTE, onFind);
    return () => window.removeEventListener(FIND_IN_NOTE, onFind);
  }, []);
}

/** `entering`: shown as part of the window's entry, which fades it in (kept for this placeholder's life). */
export function NoNoteSelected({ entering = false }: { entering?: boolean }) {
  const { t } = useLanguage();
  const [enteredWithLayout] = useState(entering);
  // Ctrl+S stays the editor's, never the page's, with nothing to save too.
  useSaveShortcut();
  useFindRedirect();
  return (
    <div className="editor-area">
      <div className={enteredWithLayout ? 'editor-placeholder entered-with-layout' : 'editor-placeholder'}>
        <h3>{t('noNoteSelected')}</h3>
        <p>{t('searchNotes')}</p>
      </div>
    </div>
  );
}
