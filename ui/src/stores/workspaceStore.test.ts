import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, installFakeHost, type FakeHost } from '../host/fakeHost';
import { useNoteStore } from './noteStore';
import { resetStores } from './resetStores';
import { autoSaveSeconds, backupKeepCount, normalizeSettings } from './workspaceSettings';
import { NO_WORKSPACE, SAME_PATH, useWorkspaceStore } from './workspaceStore';
import type { NoteMetadata } from './workspaceTypes';
import { WAIT_BOUND_MS } from '../test-support/waitBound';

const W = '/home/u/vardik-workspace';
const store = () => useWorkspaceStore.getState();
let host: FakeHost;
const ok = (value?: unknown) => ({ ok: true, value });
const refused = (error: string, more: object = {}) => ({ ok: false, error, ...more });

const openingHost = (stored: unknown = {}) => ({
  get_default_workspace: () => W,
  init_workspace: () => null,
  read_workspace_settings: () => stored,
  save_workspace_settings: () => null,
  init_db: () => null,
  get_file_tree: () => [{ path: 'a.md', name: 'a', is_dir: false, children: [] }],
  get_all_notes: () => [],
  get_recent_notes: () => [],
  get_all_tags: () => [{ name: 'net', count: 2 }],
});

beforeEach(() => {
  resetStores();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => host?.restore());

describe('settings normalisation', () => {
  const defaults = { theme: 'sakura-spring', language: 'zh', autoSaveInterval: 30, backupCount: 10 };
  it.each<[string, unknown, object, boolean]>([
    [
      'the default file normalises to itself',
      { ...defaults, imageSavePath: null, lastOpenedPath: null },
      { ...defaults, imageSavePath: null, lastOpenedPath: null },
      false,
    ],
    ['empty object', {}, defaults, true],
    ['array', [1, 2], defaults, true],
    ['theme in other case', { ...defaults, theme: 'Mint-Meadow' }, defaults, true],
    ['unknown theme', { ...defaults, theme: 'neon' }, defaults, true],
    ['upper-case EN', { ...defaults, language: 'EN' }, defaults, true],
    ['english kept', { ...defaults, language: 'en', theme: 'coral-reef' }, { ...defaults, language: 'en', theme: 'coral-reef' }, false],
    ['numbers alone are not written back', { ...defaults, autoSaveInterval: 0, backupCount: '' }, defaults, false],
    ['odd numbers pass as stored', { ...defaults, autoSaveInterval: 'abc', backupCount: 2.5 }, { ...defaults, autoSaveInterval: 'abc', backupCount: 2.5 }, false],
    ['other keys are dropped', { ...defaults, extra: 1 }, defaults, false],
  ])('%s', (_name, stored, settings, writeBack) => {
    const result = normalizeSettings(stored);
    expect(result.settings).toStrictEqual(settings);
    expect(Object.keys(result.settings).slice(0, 4)).toEqual(['theme', 'language', 'autoSaveInterval', 'backupCount']);
    expect(result.writeBack).toBe(writeBack);
  });

  it.each<[unknown, number, number]>([
    [30, 30, 30], [5, 10, 5], [1000, 300, 1000], ['abc', 30, 10], ['15', 15, 15], [2.5, 10, 2],
    [0.4, 10, 1], [-3, 30, 10], [Infinity, 30, 10], [null, 30, 10], [true, 30, 10],
  ])('stored %j: autosave %d s, keep %d backups', (value, seconds, keep) => {
    expect(autoSaveSeconds(value)).toBe(seconds);
    expect(backupKeepCount(value)).toBe(keep);
  });
});

describe('initWorkspace', () => {
  it('opens the default workspace in order and loads the lists', async () => {
    host = installFakeHost(openingHost({ theme: 'nope', autoSaveInterval: 0 }));
    await store().initWorkspace();
    expect(host.names()).toEqual([
      'get_default_workspace', 'init_workspace', 'read_workspace_settings', 'save_workspace_settings', 'init_db',
      'get_file_tree', 'get_all_notes', 'get_recent_notes', 'get_all_tags',
    ]);
    expect(host.calls[3].args).toEqual({
      workspacePath: W,
      settings: { theme: 'sakura-spring', language: 'zh', autoSaveInterval: 30, backupCount: 10 },
    });
    expect(host.calls[7].args).toEqual({ limit: 10 });
    expect(store()).toMatchObject({ workspacePath: W, isLoading: false, error: null, allTags: [{ name: 'net', count: 2 }] });
    expect(store().fileTree).toHaveLength(1);
  });

  it('uses a given path and writes nothing back for a normal file', async () => {
    host = installFakeHost(openingHost({ theme: 'sky-clouds', language: 'en', autoSaveInterval: 60, backupCount: 3 }));
    await store().initWorkspace('/other');
    expect(host.names()).not.toContain('get_default_workspace');
    expect(host.names()).not.toContain('save_workspace_settings');
    expect(host.calls[0].args).toEqual({ workspacePath: '/other' });
    expect(store().settings).toMatchObject({ theme: 'sky-clouds', language: 'en' });
  });

  it.each(['get_default_workspace', 'init_workspace', 'read_workspace_settings', 'init_db'])(
    'records a failure of %s and keeps the previous workspace',
    async (failing) => {
      host = installFakeHost(openingHost());
      await store().initWorkspace();
      host.on(failing, () => {
        throw 'expected value at line 1 column 1';
      });
      host.calls.length = 0;
      expect(await store().initWorkspace()).toEqual(refused('expected value at line 1 column 1'));
      expect(store()).toMatchObject({ error: 'expected value at line 1 column 1', isLoading: false, workspacePath: W });
      expect(host.names()).not.toContain('get_file_tree');
    },
  );

  it('does not fail when the lists fail to load', async () => {
    host = installFakeHost({ ...openingHost(), get_file_tree: () => Promise.reject('tree'), get_all_tags: () => Promise.reject('tags') });
    expect(await store().initWorkspace()).toEqual(ok());
    expect(store()).toMatchObject({ workspacePath: W, error: null, fileTree: [] });
    expect(console.error).toHaveBeenCalledWith('Failed to load file tree:', 'tree');
    expect(console.error).toHaveBeenCalledWith('Failed to load tags:', 'tags');
    expect(await store().loadTags()).toEqual(refused('tags'));
  });

  it('is loading until the index is open', async () => {
    const gate = deferred();
    host = installFakeHost({ ...openingHost(), init_db: () => gate.promise });
    const opening = store().initWorkspace();
    await vi.waitFor(() => expect(host.names()).toContain('init_db'), WAIT_BOUND_MS);
    expect(store().isLoading).toBe(true);
    gate.resolve(null);
    await opening;
    expect(store().isLoading).toBe(false);
  });
});

const record: NoteMetadata = {
  id: 'n1', title: 'grep', file_path: 'Linux/grep.md', platform: null, category: null, tags: [], risk_level: null,
  verified: false, favorite: false, created: '2026-01-01T00:00:00.000Z', updated: '2026-01-01T00:00:00.000Z',
};

describe('actions', () => {
  beforeEach(() => {
    host = installFakeHost({
      ...openingHost(),
      create_folder: () => null, delete_note: () => null, rename_note: () => null, update_note_in_db: () => null,
      delete_notes_batch: () => ({ success_count: 1, failed_paths: ['b.md'] }),
      get_backup_list: () => [], create_backup: () => null, clean_old_backups: () => null,
      restore_backup: () => null, get_backup_dir: () => `${W}/backups`, get_default_image_dir: () => `${W}/images`,
      ensure_image_dir: () => null, save_clipboard_image: () => 'images/p.png', import_image: () => 'images/i.png',
    });
    useWorkspaceStore.setState({ workspacePath: W, allNotes: [record] });
  });

  it.each<[string, () => Promise<unknown>, [string, object][], unknown]>([
    ['createFolder', () => store().createFolder('Linux/net'),
      [['create_folder', { workspacePath: W, folderPath: 'Linux/net' }], ['get_file_tree', { workspacePath: W }]], ok()],
    ['deleteNote', () => store().deleteNote('a.md'),
      [['delete_note', { workspacePath: W, filePath: 'a.md' }], ['get_file_tree', { workspacePath: W }], ['get_all_notes', {}]], ok()],
    ['deleteNotesBatch', () => store().deleteNotesBatch(['a.md', 'b.md']),
      [['delete_notes_batch', { workspacePath: W, filePaths: ['a.md', 'b.md'] }], ['get_file_tree', { workspacePath: W }], ['get_all_notes', {}]],
      refused('b.md', { successCount: 1, failedPaths: ['b.md'] })],
    ['renameNote', () => store().renameNote('a.md', 'b.md'),
      [['rename_note', { workspacePath: W, oldPath: 'a.md', newPath: 'b.md' }], ['get_file_tree', { workspacePath: W }]], ok()],
    ['getBackupList', () => store().getBackupList(), [['get_backup_list', { workspacePath: W }]], ok([])],
    ['getBackupDir', () => store().getBackupDir(), [['get_backup_dir', { workspacePath: W }]], ok(`${W}/backups`)],
    ['getDefaultImageDir', () => store().getDefaultImageDir(), [['get_default_image_dir', {}]], ok(`${W}/images`)],
    ['ensureImageDir', () => store().ensureImageDir('/x'), [['ensure_image_dir', { imagePath: '/x' }]], ok()],
    ['saveClipboardImage', () => store().saveClipboardImage('/x'),
      [['save_clipboard_image', { workspacePath: W, imageDir: '/x' }]], ok('images/p.png')],
    ['importImage', () => store().importImage('/x', '/s.png'),
      [['import_image', { workspacePath: W, imageDir: '/x', sourcePath: '/s.png' }]], ok('images/i.png')],
    ['updateSettings', () => store().updateSettings({ language: 'en' }),
      [['save_workspace_settings', { workspacePath: W, settings: { theme: 'sakura-spring', language: 'en', autoSaveInterval: 30, backupCount: 10 } }]],
      ok()],
  ])('%s sends its commands', async (_name, run, expected, answer) => {
    expect(await run()).toStrictEqual(answer);
    expect(host.calls.map((c) => [c.cmd, c.args])).toEqual(expected);
  });

  it.each<[string, () => Promise<unknown>, unknown]>([
    ['createFolder', () => store().createFolder('x'), ok()],
    ['deleteNotesBatch', () => store().deleteNotesBatch(['a.md']), ok(0)],
    ['moveNote', () => store().moveNote('a.md', 'b.md'), refused(NO_WORKSPACE)],
    ['getBackupList', () => store().getBackupList(), ok([])],
    ['getBackupDir', () => store().getBackupDir(), ok('')],
    ['createBackup', () => store().createBackup(), refused(NO_WORKSPACE)],
    ['saveClipboardImage', () => store().saveClipboardImage('/x'), refused(NO_WORKSPACE)],
  ])('%s without a workspace sends nothing', async (_name, run, answer) => {
    useWorkspaceStore.setState({ workspacePath: null });
    expect(await run()).toEqual(answer);
    expect(host.calls).toEqual([]);
  });

  it('names a backup after the time and keeps the configured count as a whole number', async () => {
    vi.useFakeTimers({ now: new Date('2026-03-01T08:05:09.042Z'), toFake: ['Date'] });
    useWorkspaceStore.setState({ settings: { ...store().settings, backupCount: 2.5 } });
    const outcome = await store().createBackup();
    vi.useRealTimers();
    const backupPath = `${W}/backups/backup-2026-03-01T08-05-09-042Z.zip`;
    expect(outcome).toStrictEqual(ok(backupPath));
    expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['create_backup', { workspacePath: W, backupPath }],
      ['clean_old_backups', { workspacePath: W, keepCount: 2 }],
    ]);
  });

  it('reports a written backup whose clean-up failed as written', async () => {
    host.on('clean_old_backups', () => {
      throw 'Permission denied (os error 13)';
    });
    expect(await store().createBackup()).toStrictEqual(
      refused('Permission denied (os error 13)', { backupPath: expect.stringMatching(/backup-.*Z\.zip$/) }),
    );
    expect(console.error).toHaveBeenCalledWith('Failed to clean old backups:', 'Permission denied (os error 13)');
    host.on('create_backup', () => {
      throw 'No space left on device (os error 28)';
    });
    expect(await store().createBackup()).toStrictEqual(refused('No space left on device (os error 28)'));
  });

  it('moves a note and its index record', async () => {
    expect(await store().moveNote('Linux/grep.md', 'grep.md')).toEqual(ok());
    const update = host.calls.find((c) => c.cmd === 'update_note_in_db')!;
    const meta = update.args.meta as NoteMetadata;
    expect({ ...meta, updated: 'T' }).toEqual({ ...record, file_path: 'grep.md', updated: 'T' });
    expect(meta.updated).toMatch(/^\d{4}-.*\.\d{3}Z$/);
    expect(host.names().slice(2).sort()).toEqual(['get_all_notes', 'get_file_tree', 'get_recent_notes']);
  });

  it.each<[string, string, string, string[], object]>([
    ['to its own path', 'a.md', 'a.md', [], refused(SAME_PATH)],
    ['without an index record', 'a.md', 'b.md', ['rename_note', 'get_file_tree', 'get_all_notes', 'get_recent_notes'], ok()],
  ])('moves a note %s', async (_name, from, to, names, answer) => {
    expect(await store().moveNote(from, to)).toEqual(answer);
    expect(host.names()).toEqual(names);
  });

  it('answers the refusal of a move and of a rename, and reloads nothing', async () => {
    host.on('rename_note', () => {
      throw 'Device or resource busy (os error 16)';
    });
    expect(await store().moveNote('a.md', 'b.md')).toEqual(refused('Device or resource busy (os error 16)'));
    expect(await store().renameNote('a.md', 'b.md')).toEqual(refused('Device or resource busy (os error 16)'));
    expect(host.names()).toEqual(['rename_note', 'rename_note']);
  });

  it.each<[string, () => Promise<unknown>, string, string]>([
    ['createFolder', () => store().createFolder('x'), 'create_folder', 'Failed to create folder:'],
    ['deleteNote', () => store().deleteNote('a.md'), 'delete_note', 'Failed to delete note:'],
  ])('%s answers the refusal and reloads nothing', async (_name, run, command, line) => {
    host.on(command, () => {
      throw 'Permission denied (os error 13)';
    });
    expect(await run()).toEqual(refused('Permission denied (os error 13)'));
    expect(host.names()).toEqual([command]);
    expect(console.error).toHaveBeenCalledWith(line, 'Permission denied (os error 13)');
  });

  it('reports every path as failed when the batch command fails', async () => {
    host.on('delete_notes_batch', () => {
      throw 'boom';
    });
    expect(await store().deleteNotesBatch(['a.md', 'b.md'])).toEqual(refused('boom', { successCount: 0, failedPaths: ['a.md', 'b.md'] }));
  });

  it('keeps the old settings when saving them fails', async () => {
    host.on('save_workspace_settings', () => {
      throw 'Read-only file system (os error 30)';
    });
    expect(await store().updateSettings({ language: 'en' })).toEqual(refused('Read-only file system (os error 30)'));
    expect(store().settings.language).toBe('zh');
  });

  it('keeps the open note with its unsaved edit and reopens the workspace after a restore', async () => {
    useNoteStore.setState({ currentNote: { ...record, file_path: 'a.md' } as never, currentContent: '<p>x</p>', isDirty: true });
    await store().restoreBackup('/b/backup.zip');
    expect(useNoteStore.getState()).toMatchObject({ currentNote: { file_path: 'a.md' }, currentContent: '<p>x</p>', isDirty: true });
    expect(host.names().slice(0, 3)).toEqual(['restore_backup', 'init_workspace', 'read_workspace_settings']);
    expect(host.calls[0].args).toEqual({ workspacePath: W, backupPath: '/b/backup.zip' });
    expect(host.calls[1].args).toEqual({ workspacePath: W });
  });

  it('changes nothing when the restore fails', async () => {
    useNoteStore.setState({ currentNote: { ...record } as never, isDirty: true });
    host.on('restore_backup', () => {
      throw 'Invalid zip archive';
    });
    expect(await store().restoreBackup('/b/x.zip')).toEqual(refused('Invalid zip archive'));
    expect(useNoteStore.getState().isDirty).toBe(true);
    expect(host.names()).toEqual(['restore_backup']);
  });
});
