// The open workspace: its folder, settings, note tree and index lists, and the actions that
// change them through commands.
import { create } from 'zustand';
import { invokeCommand } from '../host';
import { titleFromPath } from '../note/frontmatter';
import { isoNow } from '../note/time';
import { failed, succeeded, type ActionResult } from './actionResult';
import { useNoteStore } from './noteStore';
import { debugTrace, startupMark } from './trace';
import { backupKeepCount, defaultSettings, normalizeSettings, type WorkspaceSettings } from './workspaceSettings';
import type { BackupInfo, NoteFile, NoteMetadata, TagInfo } from './workspaceTypes';

/** A batch delete that failed for some paths: how many went, and which stayed. */
export interface BatchDeleteFailure {
  successCount: number;
  failedPaths: string[];
}

/** Set when the archive was written but removing older backups failed (the error says why). */
export interface BackupFailure {
  backupPath?: string;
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

  // Every action resolves to an `ActionResult`. Where an action writes the failure's console
  // line itself, it says so; else its caller writes it.

  /** A failure is also kept in `error` and logged. */
  initWorkspace(path?: string): Promise<ActionResult>;
  /** The loads log their failures. */
  loadFileTree(): Promise<ActionResult>;
  /** Loads the note tree again, and shows it only where it differs from the one shown. */
  refreshFileTree(): Promise<ActionResult>;
  loadAllNotes(): Promise<ActionResult>;
  loadRecentNotes(limit?: number): Promise<ActionResult>;
  loadTags(): Promise<ActionResult>;
  /** Logs a refusal. */
  createFolder(folderPath: string): Promise<ActionResult>;
  /** Logs a refusal. */
  deleteNote(filePath: string): Promise<ActionResult>;
  /** Answers how many were deleted; a failure tells which paths stayed. Logs a failed command. */
  deleteNotesBatch(filePaths: string[]): Promise<ActionResult<number, BatchDeleteFailure>>;
  /** Renames a note or a folder; the open note follows it once the file is renamed. Logs a refusal. */
  renameNote(oldPath: string, newPath: string): Promise<ActionResult>;
  /** Moves a note; the open note follows it once the file is moved. Logs a refusal. */
  moveNote(oldPath: string, newPath: string): Promise<ActionResult>;
  /** Logs a failure. */
  getBackupList(): Promise<ActionResult<BackupInfo[]>>;
  /** Answers the archive's path; a failed clean-up after it was written logs and names it. */
  createBackup(): Promise<ActionResult<string, BackupFailure>>;
  /** Restores the archive and opens the workspace again; the open note stays, to be looked at as after any change made outside. */
  restoreBackup(backupPath: string): Promise<ActionResult>;
  getBackupDir(): Promise<ActionResult<string>>;
  /** A failed write keeps the settings as they were. */
  updateSettings(partial: Partial<WorkspaceSettings>): Promise<ActionResult>;
  getDefaultImageDir(): Promise<ActionResult<string>>;
  ensureImageDir(imagePath: string): Promise<ActionResult>;
  saveClipboardImage(imageDir: string): Promise<ActionResult<string>>;
  importImage(imageDir: string, sourcePath: string): Promise<ActionResult<string>>;
}

export const NO_WORKSPACE = 'No workspace';
export const SAME_PATH = 'The note is there already';

/** A command's answer as a result; no console line. */
async function attempt<T>(run: () => Promise<T>): Promise<ActionResult<T>> {
  try {
    return succeeded(await run());
  } catch (error) {
    return failed(error);
  }
}

/** A command's answer as a result, a failure logged after `line`. */
async function attemptLogged<T>(line: string, run: () => Promise<T>): Promise<ActionResult<T>> {
  const result = await attempt(run);
  if (!result.ok) console.error(line, result.error);
  return result;
}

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
    const opened = await attemptLogged('Failed to init workspace:', async () => {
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
    });
    if (!opened.ok) {
      set({ error: opened.error, isLoading: false });
      return opened;
    }
    // Each load logs its own failure; the workspace is open either way.
    const { loadFileTree, loadAllNotes, loadRecentNotes, loadTags } = get();
    await Promise.all([loadFileTree(), loadAllNotes(), loadRecentNotes(10), loadTags()]);
    trace('All data loaded');
    return opened;
  },

  async loadFileTree() {
    const { workspacePath } = get();
    if (!workspacePath) return succeeded();
    return attemptLogged('Failed to load file tree:', async () => {
      set({ fileTree: await invokeCommand<NoteFile[]>('get_file_tree', { workspacePath }) });
    });
  },

  async refreshFileTree() {
    const { workspacePath } = get();
    if (!workspacePath) return succeeded();
    return attemptLogged('Failed to load file tree:', async () => {
      const tree = await invokeCommand<NoteFile[]>('get_file_tree', { workspacePath });
      if (get().workspacePath === workspacePath && JSON.stringify(tree) !== JSON.stringify(get().fileTree)) set({ fileTree: tree });
    });
  },

  loadAllNotes() {
    return attemptLogged('Failed to load notes:', async () => {
      set({ allNotes: await invokeCommand<NoteMetadata[]>('get_all_notes', {}) });
    });
  },

  loadRecentNotes(limit = 10) {
    return attemptLogged('Failed to load recent notes:', async () => {
      set({ recentNotes: await invokeCommand<NoteMetadata[]>('get_recent_notes', { limit }) });
    });
  },

  loadTags() {
    return attemptLogged('Failed to load tags:', async () => {
      set({ allTags: await invokeCommand<TagInfo[]>('get_all_tags', {}) });
    });
  },

  async createFolder(folderPath) {
    const { workspacePath } = get();
    if (!workspacePath) return succeeded();
    const made = await attemptLogged('Failed to create folder:', () => invokeCommand('create_folder', { workspacePath, folderPath }));
    if (!made.ok) return made;
    await get().loadFileTree();
    return succeeded();
  },

  async deleteNote(filePath) {
    const { workspacePath } = get();
    if (!workspacePath) return succeeded();
    const deleted = await attemptLogged('Failed to delete note:', () => invokeCommand('delete_note', { workspacePath, filePath }));
    if (!deleted.ok) return deleted;
    await get().loadFileTree();
    await get().loadAllNotes();
    return succeeded();
  },

  async deleteNotesBatch(filePaths) {
    const { workspacePath } = get();
    if (!workspacePath) return succeeded(0);
    const answer = await attemptLogged('Failed to batch delete notes:', () =>
      invokeCommand<{ success_count: number; failed_paths: string[] }>('delete_notes_batch', { workspacePath, filePaths }),
    );
    if (!answer.ok) return { ok: false as const, error: answer.error, successCount: 0, failedPaths: [...filePaths] };
    await get().loadFileTree();
    await get().loadAllNotes();
    const { success_count: successCount, failed_paths: failedPaths } = answer.value;
    if (failedPaths.length === 0) return succeeded(successCount);
    return { ok: false as const, error: failedPaths.join(', '), successCount, failedPaths };
  },

  async renameNote(oldPath, newPath) {
    const { workspacePath } = get();
    if (!workspacePath) return succeeded();
    const renamed = await attemptLogged('Failed to rename note:', () => invokeCommand('rename_note', { workspacePath, oldPath, newPath }));
    if (!renamed.ok) return renamed;
    openNoteRenamed(oldPath, newPath);
    await get().loadFileTree();
    return succeeded();
  },

  async moveNote(oldPath, newPath) {
    const { workspacePath, allNotes } = get();
    if (!workspacePath) return failed(NO_WORKSPACE);
    if (oldPath === newPath) return failed(SAME_PATH);
    const moved = await attemptLogged('Failed to move note:', () => invokeCommand('rename_note', { workspacePath, oldPath, newPath }));
    if (!moved.ok) return moved;
    openNoteRenamed(oldPath, newPath);
    // The file is moved: a stale index record is only logged, the move stands.
    const record = allNotes.find((note) => note.file_path === oldPath);
    if (record) {
      await attemptLogged('Failed to move note:', () =>
        invokeCommand('update_note_in_db', { meta: { ...record, file_path: newPath, updated: isoNow() } }),
      );
    }
    const { loadFileTree, loadAllNotes, loadRecentNotes } = get();
    await Promise.all([loadFileTree(), loadAllNotes(), loadRecentNotes(10)]);
    return succeeded();
  },

  async getBackupList() {
    const { workspacePath } = get();
    if (!workspacePath) return succeeded([]);
    return attemptLogged('Failed to get backup list:', () => invokeCommand<BackupInfo[]>('get_backup_list', { workspacePath }));
  },

  async createBackup() {
    const { workspacePath, settings } = get();
    if (!workspacePath) return failed(NO_WORKSPACE);
    const keepCount = backupKeepCount(settings.backupCount);
    const backupPath = `${workspacePath}/backups/backup-${backupStamp(isoNow())}.zip`;
    const written = await attempt(() => invokeCommand('create_backup', { workspacePath, backupPath }));
    if (!written.ok) return written;
    // The archive exists from here on: a failed clean-up is reported beside it, not as a failed backup.
    const pruned = await attemptLogged('Failed to clean old backups:', () => invokeCommand('clean_old_backups', { workspacePath, keepCount }));
    return pruned.ok ? succeeded(backupPath) : { ...pruned, backupPath };
  },

  async restoreBackup(backupPath) {
    const { workspacePath } = get();
    if (!workspacePath) return succeeded();
    const restored = await attempt(() => invokeCommand('restore_backup', { workspacePath, backupPath }));
    if (!restored.ok) return restored;
    // The archive is restored; a workspace that does not open again shows its own error.
    await get().initWorkspace(workspacePath);
    return succeeded();
  },

  async getBackupDir() {
    const { workspacePath } = get();
    if (!workspacePath) return succeeded('');
    return attempt(() => invokeCommand<string>('get_backup_dir', { workspacePath }));
  },

  async updateSettings(partial) {
    const { workspacePath, settings } = get();
    if (!workspacePath) return succeeded();
    const merged = { ...settings, ...partial };
    const saved = await attempt(() => invokeCommand('save_workspace_settings', { workspacePath, settings: merged }));
    if (!saved.ok) return saved;
    set({ settings: merged });
    return succeeded();
  },

  getDefaultImageDir() {
    return attempt(() => invokeCommand<string>('get_default_image_dir', {}));
  },

  async ensureImageDir(imagePath) {
    const made = await attempt(() => invokeCommand('ensure_image_dir', { imagePath }));
    return made.ok ? succeeded() : made;
  },

  async saveClipboardImage(imageDir) {
    const { workspacePath } = get();
    if (!workspacePath) return failed(NO_WORKSPACE);
    return attempt(() => invokeCommand<string>('save_clipboard_image', { workspacePath, imageDir }));
  },

  async importImage(imageDir, sourcePath) {
    const { workspacePath } = get();
    if (!workspacePath) return failed(NO_WORKSPACE);
    return attempt(() => invokeCommand<string>('import_image', { workspacePath, imageDir, sourcePath }));
  },
}));
