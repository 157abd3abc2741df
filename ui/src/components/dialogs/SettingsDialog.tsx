// Workspace settings. There is no Save button: a select saves when changed, a typed value when
// its field is left.
import { useEffect, useState } from 'react';
import { openDialog } from '../../host';
import { useLanguage } from '../../i18n/useLanguage';
import { useUiStore } from '../../stores/uiStore';
import type { Language, ThemeId, WorkspaceSettings } from '../../stores/workspaceSettings';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { DialogFrame } from '../DialogFrame';
import { reportFailure } from '../failureAlert';
import { ImageCleanupDialog } from './ImageCleanupDialog';
import { NumberSetting } from './NumberSetting';
import { themeGroups } from './themeGroups';

function save(partial: Partial<WorkspaceSettings>) {
  // A failed write leaves the store as it was: the selects show the stored value again.
  void useWorkspaceStore
    .getState()
    .updateSettings(partial)
    .then((saved) => {
      if (!saved.ok) console.error('Failed to save settings:', saved.error);
    });
}

export default function SettingsDialog() {
  const { t } = useLanguage();
  const closeDialog = useUiStore((s) => s.closeDialog);
  const workspacePath = useWorkspaceStore((s) => s.workspacePath);
  const language = useWorkspaceStore((s) => s.settings.language);
  const theme = useWorkspaceStore((s) => s.settings.theme);
  const autoSaveInterval = useWorkspaceStore((s) => s.settings.autoSaveInterval);
  const backupCount = useWorkspaceStore((s) => s.settings.backupCount);
  const imageSavePath = useWorkspaceStore((s) => s.settings.imageSavePath);
  const getDefaultImageDir = useWorkspaceStore((s) => s.getDefaultImageDir);

  const [imageText, setImageText] = useState(imageSavePath ?? '');
  const [showCleanup, setShowCleanup] = useState(false);

  useEffect(() => {
    setImageText(imageSavePath ?? '');
    if (imageSavePath) return;
    let current = true;
    void getDefaultImageDir().then((dir) => {
      if (!dir.ok) return console.error('Failed to get default image directory:', dir.error);
      if (!current) return;
      setImageText(dir.value);
      save({ imageSavePath: dir.value });
    });
    return () => {
      current = false;
    };
  }, [imageSavePath, getDefaultImageDir]);

  const commitImageText = () => {
    const text = imageText.trim();
    if (text !== '' && text !== imageSavePath) save({ imageSavePath: text });
  };

  const browse = async () => {
    try {
      const dir = await openDialog({ directory: true, multiple: false, title: t('selectImageSaveDirectory') });
      if (!dir) return;
      setImageText(dir);
      save({ imageSavePath: dir });
    } catch (error) {
      reportFailure('Failed to choose image directory:', error);
    }
  };

  const useDefault = async () => {
    const dir = await getDefaultImageDir();
    if (!dir.ok) return reportFailure('Failed to get default image directory:', dir.error);
    setImageText(dir.value);
    save({ imageSavePath: dir.value });
  };

  return (
    <>
      <DialogFrame
        className="settings-dialog"
        title={t('settings')}
        titleId="settings-dialog-title"
        onClose={closeDialog}
        footer={
          <>
            <button type="button" className="btn btn-secondary" onClick={closeDialog}>
              {t('close')}
            </button>
          </>
        }
      >
        <div className="form-group">
          <label className="form-label" htmlFor="settings-workspace">
            {t('workspacePath')}
          </label>
          <input id="settings-workspace" className="form-input" readOnly value={workspacePath ?? ''} />
        </div>
        <div className="form-group">
          <label className="form-label" htmlFor="settings-language">
            {t('language')}
          </label>
          <select
            id="settings-language"
            className="form-select"
            value={language}
            onChange={(e) => save({ language: e.target.value as Language })}
          >
            <option value="zh">{t('chinese')}</option>
            <option value="en">{t('english')}</option>
          </select>
        </div>
        <div className="form-group">
          <label className="form-label" htmlFor="settings-theme">
            {t('theme')}
          </label>
          <select
            id="settings-theme"
            className="form-select"
            value={theme}
            onChange={(e) => save({ theme: e.target.value as ThemeId })}
          >
            {themeGroups.map((group) => (
              <optgroup key={group.label} label={group.label}>
                {group.themes.map(([id, name]) => (
                  <option key={id} value={id}>
                    {name}
                  </option>
                ))}
              </optgroup>
            ))}
          </select>
        </div>
        <NumberSetting
          id="settings-autosave"
          label={t('autoSaveInterval')}
          value={autoSaveInterval}
          min={10}
          max={300}
          fallback={30}
          onCommit={(value) => save({ autoSaveInterval: value })}
        />
        <NumberSetting
          id="settings-backups"
          label={t('backupsToKeep')}
          value={backupCount}
          min={1}
          max={50}
          fallback={10}
          onCommit={(value) => save({ backupCount: value })}
        />
        <div className="form-group">
          <label className="form-label" htmlFor="settings-image-dir">
            {t('imageSaveDirectory')}
          </label>
          <div className="form-row">
            <input
              id="settings-image-dir"
              className="form-input"
              value={imageText}
              onChange={(e) => setImageText(e.target.value)}
              onBlur={commitImageText}
            />
            <button type="button" className="btn btn-secondary" onClick={() => void browse()}>
              {t('browse')}
            </button>
            <button type="button" className="btn btn-secondary" onClick={() => void useDefault()}>
              {t('default')}
            </button>
          </div>
        </div>
        <div className="form-group">
          <span className="form-label">{t('storage')}</span>
          <div className="form-row">
            <button
              type="button"
              className="btn btn-secondary"
              disabled={!workspacePath}
              onClick={() => setShowCleanup(true)}
            >
              {t('cleanUpImages')}
            </button>
          </div>
        </div>
      </DialogFrame>
      {/* A sibling, not a child: the dialog's blur and transform would confine a fixed overlay to it. */}
      {showCleanup && workspacePath && (
        <ImageCleanupDialog workspacePath={workspacePath} onClose={() => setShowCleanup(false)} />
      )}
    </>
  );
}
