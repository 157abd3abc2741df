import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../../host/fakeHost';
import { succeeded } from '../../stores/actionResult';
import { useNoteStore } from '../../stores/noteStore';
import { resetStores } from '../../stores/resetStores';
import { useUiStore } from '../../stores/uiStore';
import type { WorkspaceSettings } from '../../stores/workspaceSettings';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import BackupDialog from './BackupDialog';
import ExportDialog from './ExportDialog';
import SettingsDialog from './SettingsDialog';

const W = '/home/u/vardik-workspace';
const DEFAULT_IMAGES = `${W}/images`;
let host: FakeHost;
let saved: WorkspaceSettings[];

function openWorkspace(settings: Partial<WorkspaceSettings> = {}) {
  useWorkspaceStore.setState({
    workspacePath: W,
    settings: { ...useWorkspaceStore.getState().settings, language: 'en', imageSavePath: DEFAULT_IMAGES, ...settings },
  });
}

const calls = (cmd: string) => host.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

beforeEach(() => {
  resetStores();
  saved = [];
  host = installFakeHost({
    save_workspace_settings: (args) => void saved.push(args.settings as WorkspaceSettings),
    get_default_image_dir: () => DEFAULT_IMAGES,
    get_backup_list: () => [],
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  host.restore();
});

describe('SettingsDialog', () => {
  it.each([
    ['Auto-save Interval (seconds)', '7', '10', { autoSaveInterval: 10 }],
    ['Auto-save Interval (seconds)', '0', '30', { autoSaveInterval: 30 }],
    ['Auto-save Interval (seconds)', '12.7', '12', { autoSaveInterval: 12 }],
    ['Backups to Keep', '0', '10', { backupCount: 10 }],
    ['Backups to Keep', '100', '50', { backupCount: 50 }],
  ])('%s: %j commits %j when the field is left', async (label, typed, shown, expected) => {
    openWorkspace();
    render(<SettingsDialog />);
    const field = screen.getByLabelText(label) as HTMLInputElement;
    fireEvent.change(field, { target: { value: typed } });
    expect(saved).toEqual([]);
    fireEvent.blur(field);
    expect(field.value).toBe(shown);
    await waitFor(() => expect(saved).toEqual([expect.objectContaining(expected)]));
  });

  it('writes the default image folder once when none is set', async () => {
    openWorkspace({ imageSavePath: undefined });
    render(<SettingsDialog />);
    const field = screen.getByLabelText('Image Save Directory') as HTMLInputElement;
    await waitFor(() => expect(field.value).toBe(DEFAULT_IMAGES));
    expect(saved).toEqual([expect.objectContaining({ imageSavePath: DEFAULT_IMAGES })]);
    expect(useWorkspaceStore.getState().settings.imageSavePath).toBe(DEFAULT_IMAGES);
  });

  it('keeps the saved folder when the field is emptied; Browse saves the chosen one', async () => {
    openWorkspace();
    host.on('ext:dialog|open', () => '/data/pictures');
    render(<SettingsDialog />);
    const field = screen.getByLabelText('Image Save Directory') as HTMLInputElement;
    fireEvent.change(field, { target: { value: '   ' } });
    fireEvent.blur(field);
    expect(saved).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Browse' }));
    await waitFor(() => expect(saved).toEqual([expect.objectContaining({ imageSavePath: '/data/pictures' })]));
    expect(calls('ext:dialog|open')[0].options).toMatchObject({ directory: true, multiple: false, title: 'Select Image Save Directory' });
    expect(field.value).toBe('/data/pictures');
  });

  it.each([
    ['Browse', 'ext:dialog|open', 'Failed to choose image directory: The dialog is not available'],
    ['Default', 'get_default_image_dir', 'Failed to get default image directory: The dialog is not available'],
  ])('%s tells a failure and keeps the folder', async (button, command, text) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
    openWorkspace();
    host.on(command, () => {
      throw 'The dialog is not available';
    });
    render(<SettingsDialog />);
    fireEvent.click(screen.getByRole('button', { name: button }));
    await waitFor(() => expect(alert).toHaveBeenCalledWith(text));
    expect((screen.getByLabelText('Image Save Directory') as HTMLInputElement).value).toBe(DEFAULT_IMAGES);
    expect(saved).toEqual([]);
  });

  it('switches language and theme at once; a failed write shows the stored value again', async () => {
    openWorkspace();
    render(<SettingsDialog />);
    fireEvent.change(screen.getByLabelText('Language'), { target: { value: 'zh' } });
    expect(await screen.findByRole('dialog', { name: '设置' })).toBeTruthy();
    fireEvent.change(screen.getByLabelText('主题'), { target: { value: 'coral-reef' } });
    await waitFor(() => expect(useWorkspaceStore.getState().settings.theme).toBe('coral-reef'));
    host.on('save_workspace_settings', () => {
      throw 'Permission denied (os error 13)';
    });
    const theme = screen.getByLabelText('主题') as HTMLSelectElement;
    fireEvent.change(theme, { target: { value: 'paper-cream' } });
    await waitFor(() => expect(console.error).toHaveBeenCalled());
    expect(theme.value).toBe('coral-reef');
  });
});

describe('ImageCleanupDialog', () => {
  const asset = (name: string, size: number) => ({
    id: name, hash: 'h', ext: 'png', storage_path: `images/${name}.png`, original_name: null,
    mime_type: 'image/png', size_bytes: size, created_at: '', updated_at: '', status: 'orphaned',
  });

  async function openCleanup(list: unknown[]) {
    let current = list;
    host.on('get_orphaned_assets', () => current);
    host.on('delete_orphaned_assets', (args) => {
      const gone = args.assetPaths as string[];
      current = (current as { storage_path: string }[]).filter((a) => !gone.includes(a.storage_path));
      return gone;
    });
    openWorkspace();
    useUiStore.setState({ activeDialog: 'settings' });
    render(<SettingsDialog />);
    fireEvent.click(screen.getByRole('button', { name: 'Clean up images' }));
    return screen.findByRole('dialog', { name: 'Image Cleanup' });
  }

  it('with nothing orphaned shows only the success line and Cancel', async () => {
    const dialog = await openCleanup([]);
    expect(await within(dialog).findByText('No orphaned images found')).toBeTruthy();
    expect(within(dialog).getAllByRole('button').map((b) => b.textContent)).toEqual(['', 'Cancel']);
  });

  it('deletes exactly the ticked images after the confirmation and reloads', async () => {
    const dialog = await openCleanup([asset('a', 1024), asset('b', 2048), asset('c', 4096)]);
    await within(dialog).findByText('7 KB');
    fireEvent.click(within(dialog).getByText('a.png'));
    fireEvent.click(within(dialog).getByText('c.png'));
    fireEvent.click(within(dialog).getByText('c.png'));
    fireEvent.click(within(dialog).getByText('b.png'));
    expect(within(dialog).getByText('3 KB')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Delete (2)' }));
    const confirm = screen.getByRole('alertdialog');
    expect(confirm.textContent).toContain('Are you sure you want to delete the selected 2 images?');
    fireEvent.click(within(confirm).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(calls('delete_orphaned_assets')).toEqual([{ workspacePath: W, assetPaths: ['images/a.png', 'images/b.png'] }]);
    await within(dialog).findByText('4 KB', { selector: '.img-cleanup-stat-value' });
    expect(within(dialog).queryByText('a.png')).toBeNull();
    expect(within(dialog).getByRole('button', { name: 'Delete' }).hasAttribute('disabled')).toBe(true);
  });

  it('shows a failed deletion in its error line and hides the confirmation', async () => {
    const dialog = await openCleanup([asset('a', 10)]);
    host.on('delete_orphaned_assets', () => {
      throw 'Invalid asset path: ../x';
    });
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Delete All' }));
    expect(screen.getByRole('alertdialog').textContent).toContain('delete all 1 orphaned images');
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Delete' }));
    expect((await within(dialog).findByRole('alert')).textContent).toBe('Invalid asset path: ../x');
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });

  it('closes on its backdrop and leaves the settings dialog open', async () => {
    const dialog = await openCleanup([]);
    fireEvent.click(dialog.parentElement!);
    expect(screen.queryByRole('dialog', { name: 'Image Cleanup' })).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Settings' })).toBeTruthy();
    expect(useUiStore.getState().activeDialog).toBe('settings');
  });
});

describe('BackupDialog', () => {
  const backup = (n: number, size = 1536) => ({
    name: `backup-${n}.zip`, path: `${W}/backups/backup-${n}.zip`, size, modified: '2026-03-01T08:05:09+00:00',
  });

  it('shows the newest two of five until Show all', async () => {
    openWorkspace();
    host.on('get_backup_list', () => [5, 4, 3, 2, 1].map((n) => backup(n)));
    render(<BackupDialog />);
    fireEvent.click(await screen.findByRole('button', { name: 'Show all (5)' }));
    expect(screen.getAllByRole('option')).toHaveLength(5);
    fireEvent.click(screen.getByRole('button', { name: 'Show less' }));
    expect(screen.getAllByRole('option').map((o) => o.title)).toEqual([backup(5).path, backup(4).path]);
    expect(screen.getAllByRole('option')[0].textContent).toContain('1.5 KB · ');
  });

  it('creates a backup, keeps the set number and shows the new path on its own line', async () => {
    openWorkspace({ backupCount: 3 });
    host.on('create_backup', (args) => args.backupPath);
    host.on('clean_old_backups', () => null);
    render(<BackupDialog />);
    fireEvent.click(screen.getByRole('button', { name: 'Create Backup' }));
    const message = await screen.findByRole('status');
    const [{ backupPath }] = calls('create_backup');
    const lines = [...message.childNodes].map((node) => (node.nodeName === 'BR' ? '\n' : node.textContent)).join('');
    expect(lines).toBe(`Backup created:\n${backupPath}`);
    expect(calls('clean_old_backups')).toEqual([{ workspacePath: W, keepCount: 3 }]);
    expect(host.names().filter((n) => n === 'get_backup_list')).toHaveLength(2);
  });

  it.each<[string, string, string, string, number]>([
    ['an archive not written', 'create_backup', 'Backup failed: No space left on device (os error 28)', 'Backup failed:', 1],
    ['a failed clean-up beside the written archive', 'clean_old_backups', 'Backup created:\n{path}\nError: No space left on device (os error 28)', 'Failed to clean old backups:', 2],
  ])('tells %s', async (_name, failing, text, line, listings) => {
    openWorkspace();
    host.on('create_backup', () => null);
    host.on('clean_old_backups', () => null);
    host.on(failing, () => {
      throw 'No space left on device (os error 28)';
    });
    render(<BackupDialog />);
    fireEvent.click(screen.getByRole('button', { name: 'Create Backup' }));
    const message = await screen.findByRole('alert');
    const lines = [...message.childNodes].map((node) => (node.nodeName === 'BR' ? '\n' : node.textContent)).join('');
    expect(lines).toBe(text.replace('{path}', String(calls('create_backup')[0].backupPath)));
    expect(console.error).toHaveBeenCalledWith(line, 'No space left on device (os error 28)');
    expect(host.names().filter((n) => n === 'get_backup_list')).toHaveLength(listings);
    expect(screen.getByRole('button', { name: 'Create Backup' }).hasAttribute('disabled')).toBe(false);
  });

  it('restores and deletes the selected backup without asking', async () => {
    openWorkspace();
    let list = [backup(2), backup(1)];
    host.on('get_backup_list', () => list);
    host.on('restore_backup', () => null);
    host.on('delete_backup_file', (args) => {
      list = list.filter((b) => b.path !== args.filePath);
    });
    const initWorkspace = vi.fn(async () => succeeded());
    useWorkspaceStore.setState({ initWorkspace });
    render(<BackupDialog />);
    const restore = screen.getByRole('button', { name: 'Restore Selected' });
    const remove = screen.getByRole('button', { name: 'Delete' });
    expect([restore.hasAttribute('disabled'), remove.hasAttribute('disabled')]).toEqual([true, true]);
    fireEvent.click((await screen.findAllByRole('option'))[1]);
    fireEvent.click(restore);
    expect((await screen.findByRole('status')).textContent).toBe('Backup restored successfully!');
    expect(calls('restore_backup')).toEqual([{ workspacePath: W, backupPath: backup(1).path }]);
    expect(initWorkspace).toHaveBeenCalledWith(W);
    fireEvent.click(remove);
    await screen.findByText('Backup deleted.');
    expect(calls('delete_backup_file')).toEqual([{ filePath: backup(1).path }]);
    expect(screen.getAllByRole('option')).toHaveLength(1);
    expect(remove.hasAttribute('disabled')).toBe(true);
  });

  it('imports a chosen archive and does nothing when the chooser is cancelled', async () => {
    openWorkspace();
    const answers: (string | null)[] = [null, '/tmp/old.zip'];
    host.on('ext:dialog|open', () => answers.shift());
    host.on('restore_backup', () => {
      throw 'Invalid zip archive';
    });
    render(<BackupDialog />);
    const importButton = screen.getByRole('button', { name: 'Import' });
    fireEvent.click(importButton);
    await waitFor(() => expect(calls('ext:dialog|open')).toHaveLength(1));
    expect(calls('ext:dialog|open')[0].options).toEqual({ filters: [{ name: 'Backup', extensions: ['zip'] }], multiple: false });
    fireEvent.click(importButton);
    expect((await screen.findByRole('alert')).textContent).toBe('Import failed: Invalid zip archive');
    expect(calls('restore_backup')).toEqual([{ workspacePath: W, backupPath: '/tmp/old.zip' }]);
    expect(console.error).toHaveBeenCalledWith('Import failed:', 'Invalid zip archive');
  });
});

describe('ExportDialog', () => {
  function openNote(title: string) {
    openWorkspace();
    useNoteStore.setState({
      currentNote: { title, file_path: 'ops/ssh.md' } as never,
      currentContent: '<p>typed just now</p><script>alert(1)</script>',
    });
    render(<ExportDialog />);
  }
  const exportAs = (format: string) => {
    fireEvent.change(screen.getByLabelText('Format'), { target: { value: format } });
    fireEvent.click(screen.getByRole('button', { name: 'Export' }));
  };

  it.each([
    ['html', 'export_html', 'ssh_ keys_agent.html', 'HTML', 'html'],
    ['print', 'export_pdf_to_file', 'ssh_ keys_agent.html', 'HTML', 'html'],
    ['pdf', 'export_pdf_file', 'ssh_ keys_agent.pdf', 'PDF', 'pdf'],
  ])('%s sends the cleaned editor HTML through %s', async (format, command, defaultPath, name, ext) => {
    host.on('ext:dialog|save', () => '/out/note.x');
    host.on(command, () => null);
    openNote('ssh: keys/agent');
    exportAs(format);
    expect((await screen.findByRole('status')).textContent).toBe('Exported to: /out/note.x');
    expect(calls('ext:dialog|save')[0].options).toEqual({ defaultPath, filters: [{ name, extensions: [ext] }] });
    expect(calls(command)).toEqual([{ content: '<p>typed just now</p>', workspacePath: W, exportPath: '/out/note.x' }]);
  });

  it('copies the note file for Markdown, offering the untitled name for a blank title', async () => {
    host.on('ext:dialog|save', () => '/out/u.md');
    host.on('export_markdown', () => null);
    openNote('   ');
    exportAs('markdown');
    await screen.findByRole('status');
    expect(calls('ext:dialog|save')[0].options).toMatchObject({ defaultPath: 'Untitled.md' });
    expect(calls('export_markdown')).toEqual([{ workspacePath: W, filePath: 'ops/ssh.md', exportPath: '/out/u.md' }]);
  });

  it('shows nothing after a cancelled save dialog, and the failure of a command', async () => {
    const answers = [null, '/out/n.pdf'];
    host.on('ext:dialog|save', () => answers.shift());
    host.on('export_pdf_file', () => {
      throw 'No space left on device (os error 28)';
    });
    openNote('n');
    exportAs('pdf');
    await waitFor(() => expect(screen.getByRole('button', { name: 'Export' }).hasAttribute('disabled')).toBe(false));
    expect(screen.queryByRole('status')).toBeNull();
    exportAs('pdf');
    expect((await screen.findByRole('status')).textContent).toBe('Export failed: No space left on device (os error 28)');
    expect(console.error).toHaveBeenCalledWith('[ExportDialog] export_pdf_file error:', 'No space left on device (os error 28)');
  });
});
