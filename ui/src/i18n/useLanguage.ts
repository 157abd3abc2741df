import { useCallback } from 'react';
import { useWorkspaceStore } from '../stores/workspaceStore';
import type { Language } from '../stores/workspaceSettings';
import { translate, type MessageKey, type TranslateParams } from './translate';

export function useLanguage() {
  const language: Language = useWorkspaceStore((s) => s.settings.language) || 'zh';
  const updateSettings = useWorkspaceStore((s) => s.updateSettings);
  const t = useCallback(
    (key: MessageKey | string, params?: TranslateParams) => translate(language, key, params),
    [language],
  );
  const setLanguage = useCallback((next: Language) => updateSettings({ language: next }), [updateSettings]);
  const toggleLanguage = useCallback(
    () => updateSettings({ language: language === 'zh' ? 'en' : 'zh' }),
    [language, updateSettings],
  );
  return { language, t, setLanguage, toggleLanguage };
}
