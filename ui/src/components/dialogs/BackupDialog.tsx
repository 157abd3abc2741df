// Workspace backups: create, list, restore, import, reveal and delete. Nothing asks twice.
import { Archive, Eye, FolderOpen, Plus, Trash2, Upload } from 'lucide-react';
import { Fragment, useEffect, useState } from 'react';
import { invokeCommand, openDialog } from '../../host';
import { useLanguage } from '../../i18n/useLanguage';
import { useUiStore } from '../../stores/uiStore';
import type { ActionResult } from '../../stores/actionResult';
import type { BackupInfo } from '../../stores/workspaceTypes';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { DialogFrame } from '../DialogFrame';
import { followNotes } from '../notesFollow';
import { backupSizeText } from './sizeText';

const COLLAPSED_ROWS = 2;

interface Message {
  kind: 'success' | 'error';
  text: string;
}

function localTime(modified: string): string {
  const date = new Date(modified);
  return Number.isNaN(date.getTime()) ? modified : date.toLocaleString();
}

export default function BackupDialog() {
  const { t } = useLanguage();
  const closeDialog = useUiStore((s) => s.closeDialog);
  const workspacePath = useWorkspaceStore((s) => s.workspacePath);
  const [backups, setBackups] = useState<BackupInfo[]>([]);
  const [selected, setSelected] = useState<string | null>(null);
  const [showAll, setShowAll] = useState(false);
  const [busy, setBusy] = useState(false);
  const [creating, setCreating] = useState(false);
  const [message, setMessage] = useState<Message | null>(null);

  // The store logs a list that could not be read; the dialog shows none.
  const listed = (result: ActionResult<BackupInfo[]>) => (result.ok ? result.value : []);
  const reload = async () => setBackups(listed(await useWorkspaceStore.getState().getBackupList()));

  useEffect(() => {
    let current = true;
    void useWorkspaceStore
      .getState()
      .getBackupList()
      .then((result) => {
        if (current) setBackups(listed(result));
      });
    return () => {
      current = false;
    };
  }, [workspacePath]);

  const create = async () => {
    if (!useWorkspaceStore.getState().workspacePath) return;
    setCreating(true);
    setMessage(null);
    const result = await useWorkspaceStore.getState().createBackup();
    const created = async (backupPath: string) => {
      await reload();
      return t('backupCreated', { path: backupPath });
    };
    // The archive is written either way where it has a path; a failed clean-up of older ones is told beside it.
    if (result.ok) {
      setMessage({ kind: 'success', text: await created(result.value) });
    } else if (result.backupPath !== undefined) {
      setMessage({ kind: 'error', text: `${await created(result.backupPath)}\n${t('error')}: ${result.error}` });
    } else {
      console.error('Backup failed:', result.error);
      setMessage({ kind: 'error', text: t('backupFailed', { error: result.error }) });
    }
    setCreating(false);
  };

  const restoreFrom = async (path: string, done: string, consoleText: string, failedKey: string) => {
    setBusy(true);
    setMessage(null);
    const restored = await useWorkspaceStore.getState().restoreBackup(path);
    if (restored.ok) {
      // The restored notes are a change made outside: the open note is joined with an unsaved edit, or shown as restored.
      followNotes(null);
      setMessage({ kind: 'success', text: t(done) });
    } else {
      console.error(consoleText, restored.error);
      setMessage({ kind: 'error', text: t(failedKey, { error: restored.error }) });
    }
    setBusy(false);
  };

  const restoreSelected = () => {
    if (selected) void restoreFrom(selected, 'backupRestored', 'Restore failed:', 'restoreFailed');
  };

  const importArchive = async () => {
    let path: string | null;
    try {
      path = await openDialog({ filters: [{ name: 'Backup', extensions: ['zip'] }], multiple: false });
    } catch (error) {
      console.error('Import failed:', error);
      setMessage({ kind: 'error', text: t('importFailed', { error: String(error) }) });
      return;
    }
    if (path) await restoreFrom(path, 'backupImported', 'Import failed:', 'importFailed');
  };

  const deleteSelected = async () => {
    if (!selected) return;
    setBusy(true);
    setMessage(null);
    try {
      await invokeCommand('delete_backup_file', { filePath: selected });
      await reload();
      setSelected(null);
      setMessage({ kind: 'success', text: t('backupDeleted') });
    } catch (error) {
      console.error('Delete failed:', error);
      setMessage({ kind: 'error', text: t('deleteFailed', { error: String(error) }) });
    } finally {
      setBusy(false);
    }
  };

  const openFolder = async () => {
    const failed = (error: unknown) => {
      console.error('Failed to open backup folder:', error);
      setMessage({ kind: 'error', text: t('couldNotOpenFolder', { error: String(error) }) });
    };
    const dir = await useWorkspaceStore.getState().getBackupDir();
    if (!dir.ok) return failed(dir.error);
    if (!dir.value) return;
    try {
      await invokeCommand('open_path', { path: dir.value });
    } catch (error) {
      failed(error);
    }
  };

  const reveal = async () => {
    if (!selected) return;
    try {
      await invokeCommand('open_path_with_selection', { path: selected });
    } catch (error) {
      console.error('Failed to reveal file:', error);
      setMessage({ kind: 'error', text: t('couldNotRevealFile', { error: String(error) }) });
    }
  };

  const shown = showAll ? backups : backups.slice(0, COLLAPSED_ROWS);

  return (
    <DialogFrame
      className="backup-dialog"
      title={t('backupRestore')}
      titleId="backup-dialog-title"
      onClose={closeDialog}
      footer={
        <>
          <button
            type="button"
            className="btn btn-danger btn-sm dialog-footer-start"
            title={t('deleteSelectedBackup')}
            disabled={selected === null || busy}
            onClick={() => void deleteSelected()}
          >
            <Trash2 size={14} />
            {t('delete')}
          </button>
          <button type="button" className="btn btn-secondary" onClick={closeDialog}>
            {t('cancel')}
          </button>
          <button
            type="button"
            className="btn btn-primary"
            disabled={selected === null || busy}
            onClick={restoreSelected}
          >
            {busy ? t('restoring') : t('restoreSelected')}
          </button>
        </>
      }
    >
      <div className="backup-controls">
        <button type="button" className="btn btn-primary" disabled={creating} onClick={() => void create()}>
          <Plus size={14} />
          {creating ? t('creating') : t('createBackup')}
        </button>
        <button type="button" className="btn btn-secondary" onClick={() => void importArchive()}>
          <Upload size={14} />
          {t('import')}
        </button>
        <button
          type="button"
          className="btn btn-secondary"
          title={t('openBackupFolder')}
          aria-label={t('openBackupFolder')}
          onClick={() => void openFolder()}
        >
          <FolderOpen size={14} />
        </button>
      </div>
      <div className="form-label">
        {t('backups')}
        {backups.length > 0 && <span className="backup-count"> ({backups.length})</span>}
      </div>
      <div className={showAll ? 'backup-list expanded' : 'backup-list'} role="listbox" aria-label={t('backups')}>
        {backups.length === 0 ? (
          <div className="backup-empty">{t('noBackupsYet')}</div>
        ) : (
          shown.map((backup) => (
            <div
              key={backup.path}
              className={backup.path === selected ? 'backup-item selected' : 'backup-item'}
              title={backup.path}
              role="option"
              aria-selected={backup.path === selected}
              onClick={() => setSelected(backup.path)}
            >
              <Archive size={16} className="backup-icon" />
              <div className="backup-info">
                <div className="backup-name">{backup.name}</div>
                <div className="backup-meta">
                  {backupSizeText(backup.size)} · {localTime(backup.modified)}
                </div>
              </div>
            </div>
          ))
        )}
      </div>
      {backups.length > COLLAPSED_ROWS && (
        <button type="button" className="btn-link" onClick={() => setShowAll((all) => !all)}>
          {showAll ? t('showLess') : t('showAll', { count: backups.length })}
        </button>
      )}
      {selected !== null && (
        <div className="backup-path">
          <span className="backup-path-label">{t('path')}: </span>
          <span className="backup-path-value" title={selected}>
            {selected}
          </span>
          <button
            type="button"
            className="btn btn-secondary btn-sm"
            title={t('revealInExplorer')}
            aria-label={t('revealInExplorer')}
            onClick={() => void reveal()}
          >
            <Eye size={14} />
          </button>
        </div>
      )}
      {message !== null && (
        <div className={`dialog-message ${message.kind}`} role={message.kind === 'error' ? 'alert' : 'status'}>
          {/* Line breaks as elements: the path must stand on its own line whatever the style sheet says. */}
          {message.text.split('\n').map((line, i) => (
            <Fragment key={i}>
              {i > 0 && <br />}
              {line}
            </Fragment>
          ))}
        </div>
      )}
    </DialogFrame>
  );
}
