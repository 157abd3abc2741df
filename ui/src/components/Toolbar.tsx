import { Archive, Download, Languages, Plus, Save, Search, Settings, Shield } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useLanguage } from '../i18n/useLanguage';
import { useNoteStore } from '../stores/noteStore';
import { saveNote } from '../stores/noteSaving';
import { useUiStore } from '../stores/uiStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { SecModeCodeModal } from './lock/SecModeCodeModal';
import { FOCUS_GLOBAL_SEARCH } from '../windowEvents';
import { createUntitledNote } from './noteCreation';

export const SEARCH_DEBOUNCE_MS = 180;

const icon = { size: 15, strokeWidth: 2, 'aria-hidden': true } as const;

function useSearchText() {
  const searchQuery = useUiStore((s) => s.searchQuery);
  const [text, setText] = useState(searchQuery);

  // A search text set elsewhere (cleared, for one) replaces what the field shows.
  useEffect(() => setText(searchQuery), [searchQuery]);

  useEffect(() => {
    const timer = setTimeout(() => {
      const { searchQuery: stored, setSearchQuery } = useUiStore.getState();
      if (text !== stored) setSearchQuery(text);
    }, SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [text]);

  return [text, setText] as const;
}

export function Toolbar() {
  const { t, language, toggleLanguage } = useLanguage();
  const hasNote = useNoteStore((s) => s.currentNote !== null);
  const openDialog = useUiStore((s) => s.openDialog);
  const generateSecmodeCode = useUiStore((s) => s.generateSecmodeCode);
  const showSecmodeCodeModal = useUiStore((s) => s.showSecmodeCodeModal);
  const hideSecmodeModal = useUiStore((s) => s.hideSecmodeModal);
  const lockSecmode = useUiStore((s) => s.lockSecmode);
  const [searchText, setSearchText] = useSearchText();
  const searchField = useRef<HTMLInputElement>(null);

  useEffect(() => {
    const focusSearch = () => {
      searchField.current?.focus();
      searchField.current?.select();
    };
    window.addEventListener(FOCUS_GLOBAL_SEARCH, focusSearch);
    return () => window.removeEventListener(FOCUS_GLOBAL_SEARCH, focusSearch);
  }, []);

  // The New button names Ctrl+N; the key does what the button does.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key.toLowerCase() !== 'n' || !(event.ctrlKey || event.metaKey) || event.shiftKey || event.altKey) return;
      event.preventDefault();
      if (useUiStore.getState().secmodeLocked) return;
      void createUntitledNote();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  const save = () => {
    const { workspacePath } = useWorkspaceStore.getState();
    const { currentNote } = useNoteStore.getState();
    if (workspacePath && currentNote) void saveNote(workspacePath);
  };

  const switchLanguage = () => {
    void toggleLanguage().then((saved) => {
      if (!saved.ok) console.error('Failed to switch language:', saved.error);
    });
  };

  return (
    <div className="toolbar">
      <div className="toolbar-group">
        <button
          type="button"
          className="toolbar-btn primary"
          title={`${t('newNote')} (Ctrl+N)`}
          onClick={() => void createUntitledNote()}
        >
          <Plus {...icon} />
          <span>{t('new')}</span>
        </button>
        <button type="button" className="toolbar-btn" title={`${t('save')} (Ctrl+S)`} disabled={!hasNote} onClick={save}>
          <Save {...icon} />
          <span>{t('save')}</span>
        </button>
      </div>
      <div className="toolbar-divider" />
      <div className="toolbar-group">
        <button
          type="button"
          className="toolbar-btn"
          title={t('export')}
          disabled={!hasNote}
          onClick={() => openDialog('export')}
        >
          <Download {...icon} />
          <span>{t('export')}</span>
        </button>
        <button type="button" className="toolbar-btn" title={t('backup')} onClick={() => openDialog('backup')}>
          <Archive {...icon} />
          <span>{t('backup')}</span>
        </button>
      </div>
      <div className="toolbar-search">
        <Search size={14} strokeWidth={2} aria-hidden />
        <input
          ref={searchField}
          type="text"
          placeholder={t('searchNotes')}
          aria-label={t('searchNotes')}
          value={searchText}
          onChange={(event) => setSearchText(event.target.value)}
        />
      </div>
      <div className="toolbar-group">
        <button
          type="button"
          className="toolbar-btn"
          title={t('secmodeOffTooltip')}
          aria-label={t('secmodeOffTooltip')}
          onClick={() => void generateSecmodeCode().catch((error: unknown) => console.error('Failed to start SecMode:', error))}
        >
          <Shield {...icon} />
        </button>
        <button
          type="button"
          className="toolbar-btn"
          title={language === 'zh' ? t('switchToEnglish') : t('switchToChinese')}
          onClick={switchLanguage}
        >
          <Languages {...icon} />
          <span>{language === 'zh' ? '中' : 'EN'}</span>
        </button>
        <button
          type="button"
          className="toolbar-btn icon-only"
          title={t('settings')}
          aria-label={t('settings')}
          onClick={() => openDialog('settings')}
        >
          <Settings size={16} strokeWidth={2} aria-hidden />
        </button>
      </div>
      {/* Over the whole window, whatever stacking the toolbar gets from its style. */}
      {showSecmodeCodeModal &&
        createPortal(<SecModeCodeModal onClose={hideSecmodeModal} onLock={lockSecmode} />, document.body)}
    </div>
  );
}
