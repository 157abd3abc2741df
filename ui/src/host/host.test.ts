import { afterEach, describe, expect, it } from 'vitest';
import { assetUrl, pathFromAssetUrl } from './assetUrl';
import { openDialog, saveDialog } from './dialogs';
import { invokeCommand, setHostTransport } from './ipc';
import { installFakeHost } from './fakeHost';

afterEach(() => {
  setHostTransport(null);
  delete (globalThis as { webkit?: unknown }).webkit;
});

describe('invokeCommand over the ipc handler', () => {
  const cases: { reply: unknown; value?: unknown; error?: string }[] = [
    { reply: { ok: true, value: { a: 1 } }, value: { a: 1 } },
    { reply: '{"ok":true,"value":[1,2]}', value: [1, 2] },
    { reply: { ok: true }, value: null },
    { reply: { ok: true, value: null }, value: null },
    { reply: { ok: false, error: 'No such file or directory (os error 2)' }, error: 'No such file or directory (os error 2)' },
    { reply: '{"ok":false,"error":"Command nope not found"}', error: 'Command nope not found' },
    { reply: 'not json', error: 'Unexpected token' },
    { reply: 42, error: 'Invalid reply from the host' },
  ];

  it.each(cases)('reply $reply', async ({ reply, value, error }) => {
    const posted: string[] = [];
    (globalThis as { webkit?: unknown }).webkit = {
      messageHandlers: { ipc: { postMessage: (m: string) => (posted.push(m), Promise.resolve(reply)) } },
    };
    setHostTransport(null);
    const call = invokeCommand('read_note', { workspacePath: '/w', filePath: 'a.md' });
    if (error === undefined) {
      await expect(call).resolves.toEqual(value);
    } else {
      const rejected = await call.then(
        () => null,
        (e: unknown) => e,
      );
      expect(typeof rejected).toBe('string');
      expect(rejected as string).toContain(error);
    }
    expect(JSON.parse(posted[0])).toEqual({ cmd: 'read_note', args: { workspacePath: '/w', filePath: 'a.md' } });
  });

  it('rejects with a plain string when there is no channel and defaults args to {}', async () => {
    setHostTransport(null);
    await expect(invokeCommand('get_all_notes')).rejects.toBe('The command channel is not available');
    const host = installFakeHost({ get_all_notes: () => [] });
    await expect(invokeCommand('get_all_notes')).resolves.toEqual([]);
    expect(host.calls).toEqual([{ cmd: 'get_all_notes', args: {} }]);
  });
});

describe('asset URLs', () => {
  it.each([
    ['/home/u/vardik-workspace/images/a b.png', 'asset://localhost/%2Fhome%2Fu%2Fvardik-workspace%2Fimages%2Fa%20b.png'],
    ['/tmp/图 #?%.png', 'asset://localhost/%2Ftmp%2F%E5%9B%BE%20%23%3F%25.png'],
  ])('%s', (path, url) => {
    expect(assetUrl(path)).toBe(url);
    expect(pathFromAssetUrl(url)).toBe(path);
  });

  it.each([
    ['http://asset.localhost/%2Fa%2Fb.png', '/a/b.png'],
    ['HTTPS://ASSET.LOCALHOST/%2Fa', '/a'],
    ['asset://localhost/%E0%A4%A', null],
    ['https://example.org/a.png', null],
    ['images/a.png', null],
  ])('reads back %s', (url, path) => {
    expect(pathFromAssetUrl(url)).toBe(path);
  });
});

describe('dialogs', () => {
  it('send their options and answer one path or null', async () => {
    const answers: unknown[] = ['/home/u/a.zip', null, ['/x/y'], ''];
    const host = installFakeHost({
      'ext:dialog|open': () => answers.shift(),
      'ext:dialog|save': () => answers.shift(),
    });
    const filters = [{ name: 'Zip', extensions: ['zip'] }];
    expect(await openDialog({ title: 'Import', filters })).toBe('/home/u/a.zip');
    expect(await saveDialog({ defaultPath: '/home/u/n.html' })).toBeNull();
    expect(await openDialog({ directory: true })).toBe('/x/y');
    expect(await saveDialog()).toBeNull();
    expect(host.calls[0].args).toEqual({ options: { title: 'Import', filters, multiple: false } });
    expect(host.calls[1].args).toEqual({ options: { defaultPath: '/home/u/n.html' } });
  });
});
