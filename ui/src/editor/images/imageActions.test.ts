import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { assetUrl, extensionCommands } from '../../host';
import { installFakeHost, type FakeHost } from '../../host/fakeHost';
import { copyImage, saveImageAs } from './imageActions';

const W = '/home/u/vardik-workspace';
const PNG = 'data:image/png;base64,AAEC/w==';
let host: FakeHost;
let alerts: string[];
let saveAnswer: string | null;

beforeEach(() => {
  saveAnswer = '/home/u/out.png';
  alerts = [];
  vi.spyOn(window, 'alert').mockImplementation((text) => void alerts.push(String(text)));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(Date, 'now').mockReturnValue(42);
  host = installFakeHost({
    copy_image_to_clipboard: () => null,
    write_image_to_temp: () => null,
    delete_temp_file: () => null,
    save_image_to_file: () => null,
    [extensionCommands.dialogSave]: () => saveAnswer,
  });
});
afterEach(() => host.restore());

const calls = () => host.calls.map((c) => [c.cmd, c.args]);

describe('Copy Image', () => {
  it.each([
    ['asset URL', assetUrl('/srv/a b.png'), [['copy_image_to_clipboard', { imagePath: '/srv/a b.png' }]]],
    ['reference', './images/a.png', [['copy_image_to_clipboard', { imagePath: `${W}/images/a.png` }]]],
    ['data URL through a temp file', PNG, [
      ['write_image_to_temp', { imagePath: `${W}/temp-clipboard-42.png`, imageData: [0, 1, 2, 255] }],
      ['copy_image_to_clipboard', { imagePath: `${W}/temp-clipboard-42.png` }],
      ['delete_temp_file', { imagePath: `${W}/temp-clipboard-42.png` }],
    ]],
    ['remote image', 'https://example.org/a.png', []],
  ])('%s', async (_name, src, expected) => {
    const done = await copyImage(src, W);
    expect(calls()).toEqual(expected);
    expect(done).toBe(expected.length > 0);
    expect(alerts).toEqual(done ? [] : ['Cannot copy remote image. Only local images can be copied.']);
  });

  it('removes the temp file when the copy fails, and keeps the menu open', async () => {
    host.on('copy_image_to_clipboard', () => {
      throw 'Clipboard unavailable';
    });
    expect(await copyImage(PNG, W)).toBe(false);
    expect(host.names()).toEqual(['write_image_to_temp', 'copy_image_to_clipboard', 'delete_temp_file']);
    expect(alerts).toEqual(['Failed to copy image from clipboard data.']);
    expect(await copyImage('images/a.png', W)).toBe(false);
    expect(alerts[1]).toBe('Failed to copy image: Clipboard unavailable');
  });
});

describe('Save Image As', () => {
  it.each([
    ['asset URL', assetUrl(`${W}/images/p.png`), 'p.png', { sourceType: 'local', sourceData: `${W}/images/p.png` }],
    ['reference', 'images/q.jpg', 'q.jpg', { sourceType: 'local', sourceData: `${W}/images/q.jpg` }],
    ['data URL', PNG, 'image.png', { sourceType: 'base64', sourceData: 'AAEC/w==' }],
  ])('%s', async (_name, src, offered, saved) => {
    expect(await saveImageAs(src, W)).toBe(true);
    const dialog = host.calls.find((c) => c.cmd === extensionCommands.dialogSave)!;
    expect((dialog.args.options as { defaultPath: string }).defaultPath).toBe(offered);
    expect(host.calls.at(-1)).toEqual({ cmd: 'save_image_to_file', args: { ...saved, destPath: '/home/u/out.png' } });
  });

  it('a cancelled dialog saves nothing; a failed save is told', async () => {
    saveAnswer = null;
    expect(await saveImageAs('images/q.jpg', W)).toBe(false);
    expect(host.names()).not.toContain('save_image_to_file');
    saveAnswer = '/root/x.png';
    host.on('save_image_to_file', () => {
      throw 'Permission denied (os error 13)';
    });
    expect(await saveImageAs('images/q.jpg', W)).toBe(false);
    expect(alerts).toEqual(['Failed to save image: Permission denied (os error 13)']);
  });
});
