// The open workspace: its folder, settings, note tree and index lists, and the actions that
// change them through commands.
import { create } from 'zustand';
import { invokeCommand } from '../host';
import { titleFromPath } from '../note/frontmatter';
import { isoNow } from '../note/time';
import { useNoteStore } from './noteStore';
import { debugTrace, startupMark } from './trace';
import { backupKeepCount, defaultSettings, normalizeSettings, type WorkspaceSettings } from './workspaceSettings';
import type { BackupInfo, NoteFile, NoteMetadata, TagInfo } from './workspaceTypes';

export interface BatchDeleteOutcome {
  successCount: number;
  failedPaths: string[];
}

export interface BackupOutcome {
  backupPath: string;
  /** Set when the archive was written but removing older backups failed. */
  pruneError: string | null;
}

export interface WorkspaceState {
  workspacePath: string | null;
  settings: WorkspaceSettings;
  fileTree: NoteFile[];
  allNotes: NoteMetadata[];
  recentNotes: NoteMetadata[];
  allTags: TagInfo[];
  isLoading: boolean;
  error: string | null;

  initWorkspace(path?: string): Promise<void>;
  loadFileTree(): Promise<void>;
  /** Loads the note tree again, and shows it only where it differs from the one shown. */
  refreshFileTree(): Promise<void>;
  loadAllNotes(): Promise<void>;
  loadRecentNotes(limit?: number): Promise<void>;
  loadTags(): Promise<void>;
  /** Answers the command's error when the folder was not made (after its console line). */
  createFolder(folderPath: string): Promise<string | undefined>;
  /** Answers the command's error when nothing was deleted (after its console line). */
  deleteNote(filePath: string): Promise<string | undefined>;
  deleteNotesBatch(filePaths: string[]): Promise<BatchDeleteOutcome>;
  /** Renames a note or a folder; the open note follows it once the file is renamed. */
  renameNote(oldPath: string, newPath: string): Promise<void>;
  /** Moves a note; the open note follows it once the file is moved. */
  moveNote(oldPath: string, newPath: string): Promise<boolean>;
  getBackupList(): Promise<BackupInfo[]>;
  createBackup(): Promise<BackupOutcome>;
  /** Restores the archive and opens the workspace again; the open note stays, to be looked at as after any change made outside. */
  restoreBackup(backupPath: string): Promise<void>;
  getBackupDir(): Promise<string>;
  updateSettings(partial: Partial<WorkspaceSettings>): Promise<void>;
  getDefaultImageDir(): Promise<string>;
  ensureImageDir(imagePath: string): Promise<void>;
  saveClipboardImage(imageDir: string): Promise<string>;
  importImage(imageDir: string, sourcePath: string): Promise<string>;
}

export const NO_WORKSPACE = 'No workspace';

function elapsed(start: number): string {
  return `${(performance.now() - start).toFixed(1)}ms`;
}

/** "2026-03-01T08:05:09.042Z" -> "2026-03-01T08-05-09-042Z". */
export function backupStamp(iso: string): string {
  return iso.replace(/[:.]/g, '-');
}

/**
 * The open note takes its new path in the same turn as the rename's answer, before another
 * command is awaited: the folder watch reports the rename as well, and a look at the note at
 * its old path in between would find it gone and close it.
 */
function openNoteRenamed(oldPath: string, newPath: string): void {
  useNoteStore.getState().renameCurrentNote(oldPath, newPath, titleFromPath(newPath));
}

export const useWorkspaceStore = create<WorkspaceState>()((set, get) => ({
  workspacePath: null,
  settings: defaultSettings(),
  fileTree: [],
  allNotes: [],
  recentNotes: [],
  allTags: [],
  isLoading: false,
  error: null,

  async initWorkspace(path) {
    set({ isLoading: true, error: null });
    const start = performance.now();
    const trace = (label: string) => {
      startupMark(label);
      debugTrace(`[WorkspaceInit] ${label}: ${elapsed(start)}`);
    };
    trace('started');
    try {
      const workspacePath = path ?? (await invokeCommand<string>('get_default_workspace'));
      trace('get_default_workspace');
      await invokeCommand('init_workspace', { workspacePath });
      trace('init_workspace');
      const stored = await invokeCommand('read_workspace_settings', { workspacePath });
      const { settings, writeBack } = normalizeSettings(stored);
      if (writeBack) await invokeCommand('save_workspace_settings', { workspacePath, settings });
      trace('read_workspace_settings');
      await invokeCommand('init_db', { workspacePath });
      trace('init_db');
      set({ workspacePath, settings, isLoading: false });
      trace('Starting parallel data load');
    } catch (error) {
      console.error('Failed to init workspace:', error);
      set({ error: String(error), isLoading: false });
      return;
    }
    const { loadFileTree, loadAllNotes, loadRecentNotes, loadTags } = get();
    await Promise.all([loadFileTree(), loadAllNotes(), loadRecentNotes(10), loadTags()]);
    trace('All data loaded');
  },

  async loadFileTree() {
    const { workspacePath } = get();
    if (!workspacePath) return;
    try {
      set({ fileTree: await invokeCommand<NoteFile[]>('get_file_tree', { workspacePath }) });
    } catch (error) {
      console.error('Failed to load file tree:', error);
    }
  },

  async refreshFileTree() {
    const { workspacePath } = get();
    if (!workspacePath) return;
    try {
      const tree = await invokeCommand<NoteFile[]>('get_file_tree', { workspacePath });
      if (get().workspacePath === workspacePath && JSON.stringify(tree) !== JSON.stringify(get().fileTree)) set({ fileTree: tree });
    } catch (error) {
      console.error('Failed to load file tree:', error);
    }
  },

  async loadAllNotes() {
    try {
      set({ allNotes: await invokeCommand<NoteMetadata[]>('get_all_notes', {}) });
    } catch (error) {
      console.error('Failed to load notes:', error);
    }
  },

  async loadRecentNotes(limit = 10) {
    try {
      set({ recentNotes: await invokeCommand<NoteMetadata[]>('get_recent_notes', { limit }) });
    } catch (error) {
      console.error('Failed to load recent notes:', error);
    }
  },

  async loadTags() {
    try {
      set({ allTags: await invokeCommand<TagInfo[]>('get_all_tags', {}) });
    } catch (error) {
      console.error('Failed to load tags:', error);
    }
  },

  async createFolder(folderPath) {
    const { workspacePath } = get();
    if (!workspacePath) return;
    try {
      await invokeCommand('create_folder', { workspacePath, folderPath });
    } catch (error) {
      console.error('Failed to create folder:', error);
      return String(error);
    }
    await get().loadFileTree();
    return undefined;
  },

  async deleteNote(filePath) {
    const { workspacePath } = get();
    if (!workspacePath) return;
    try {
      await invokeCommand('delete_note', { workspacePath, filePath });
    } catch (error) {
      console.error('Failed to delete note:', error);
      return String(error);
    }
    await get().loadFileTree();
    await get().loadAllNotes();
    return undefined;
  },

  async deleteNotesBatch(filePaths) {
    const { workspacePath } = get();
    if (!workspacePath) return { successCount: 0, failedPaths: [] };
    try {
      const result = await invokeCommand<{ success_count: number; failed_paths: string[] }>('delete_notes_batch', {
        workspacePath,
        filePaths,
      });
      await get().loadFileTree();
      await get().loadAllNotes();
      return { successCount: result.success_count, failedPaths: result.failed_paths };
    } catch (error) {
      console.error('Failed to batch delete notes:', error);
      return { successCount: 0, failedPaths: [...filePaths] };
    }
  },

  async renameNote(oldPath, newPath) {
    const { workspacePath } = get();
    if (!workspacePath) return;
    try {
      await invokeCommand('rename_note', { workspacePath, oldPath, newPath });
    } catch (error) {
      console.error('Failed to rename note:', error);
      throw error;
    }
    openNoteRenamed(oldPath, newPath);
    await get().loadFileTree();
  },

  async moveNote(oldPath, newPath) {
    const { workspacePath, allNotes } = get();
    if (!workspacePath || oldPath === newPath) return false;
    try {
      await invokeCommand('rename_note', { workspacePath, oldPath, newPath });
    } catch (error) {
      console.error('Failed to move note:', error);
      return false;
    }
    openNoteRenamed(oldPath, newPath);
    try {
      const record = allNotes.find((note) => note.file_path === oldPath);
      if (record) {
        await invokeCommand('update_note_in_db', { meta: { ...record, file_path: newPath, updated: isoNow() } });
      }
    } catch (error) {
      console.error('Failed to move note:', error);
    }
    const { loadFileTree, loadAllNotes, loadRecentNotes } = get();
    await Promise.all([loadFileTree(), loadAllNotes(), loadRecentNotes(10)]);
    return true;
  },

  async getBackupList() {
    const { workspacePath } = get();
    if (!workspacePath) return [];
    try {
      return await invokeCommand<BackupInfo[]>('get_backup_list', { workspacePath });
    } catch (error) {
      console.error('Failed to get backup list:', error);
      return [];
    }
  },

  async createBackup() {
    const { workspacePath, settings } = get();
    if (!workspacePath) throw NO_WORKSPACE;
    const keepCount = backupKeepCount(settings.backupCount);
    const backupPath = `${workspacePath}/backups/backup-${backupStamp(isoNow())}.zip`;
    await invokeCommand('create_backup', { workspacePath, backupPath });
    // The archive exists from here on: a failed clean-up is reported beside it, not as a failed backup.
    try {
      await invokeCommand('clean_old_backups', { workspacePath, keepCount });
      return { backupPath, pruneError: null };
    } catch (error) {
      console.error('Failed to clean old backups:', error);
      return { backupPath, pruneError: String(error) };
    }
  },

  async restoreBackup(backupPath) {
    const { workspacePath } = get();
    if (!workspacePath) return;
    await invokeCommand('restore_backup', { workspacePath, backupPath });
    await get().initWorkspace(workspacePath);
  },

  async getBackupDir() {
    const { workspacePath } = get();
    if (!workspacePath) return '';
    return invokeCommand<string>('get_backup_dir', { workspacePath });
  },

  async updateSettings(partial) {
    const { workspacePath, settings } = get();
    if (!workspacePath) return;
    const merged = { ...settings, ...partial };
    await invokeCommand('save_workspace_settings', { workspacePath, settings: merged });
    set({ settings: merged });
  },

  getDefaultImageDir() {
    return invokeCommand<string>('get_default_image_dir', {});
  },

  async ensureImageDir(imagePath) {
    await invokeCommand('ensure_image_dir', { imagePath });
  },

  async saveClipboardImage(imageDir) {
    const { workspacePath } = get();
    if (!workspacePath) throw NO_WORKSPACE;
    return invokeCommand<string>('save_clipboard_image', { workspacePath, imageDir });
  },

  async importImage(imageDir, sourcePath) {
    const { workspacePath } = get();
    if (!workspacePath) throw NO_WORKSPACE;
    return invokeCommand<string>('import_image', { workspacePath, imageDir, sourcePath });
  },
}));
