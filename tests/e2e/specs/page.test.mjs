// The page, its policy, the command channel and the asset scheme.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { PNG } from 'pngjs';
import { CommandError, startSession, waitFor } from '../harness.mjs';

let session;
before(async () => { session = await startSession(); });
after(async () => { await session?.close(); });

async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    assert.ok(error instanceof CommandError, String(error));
    return error.text;
  }
  assert.fail('the call did not fail');
}

test('the page comes from app://localhost/ as a secure context', async () => {
  const page = await session.driver.executeScript(`return {
    href: location.href, origin: location.origin, secure: window.isSecureContext,
    digest: typeof (window.crypto && crypto.subtle && crypto.subtle.digest) }`);
  assert.equal(page.href, 'app://localhost/');
  assert.equal(page.secure, true);
  assert.equal(page.digest, 'function');
});

test('the log holds the page\'s console, its uncaught errors and unhandled rejections', async () => {
  await session.driver.executeScript(`
    console.error('marker one', { at: 1 });
    setTimeout(() => { throw new Error('marker two'); });
    Promise.reject(new Error('marker three'));`);
  for (const line of ['vardik: page console.error: marker one {"at":1}', 'vardik: page uncaught error: Error: marker two',
                      'vardik: page unhandled rejection: Error: marker three']) {
    await waitFor(() => session.log().includes(line), { what: line });
  }
});

test('an inline script without the nonce does not run while inline style attributes apply', async () => {
  const result = await session.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective));
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(script);
    const box = document.createElement('div');
    box.setAttribute('style', 'color: rgb(1, 2, 3); text-align: right; width: 123px');
    document.body.appendChild(box);
    // The script would have run as it was added; the refusal is reported a moment later.
    const report = () => {
      if (!violations.some((d) => d.startsWith('script-src'))) return setTimeout(report, 20);
      const style = getComputedStyle(box);
      done({ ran: window.__inlineRan === true, violations, color: style.color, align: style.textAlign,
             width: style.width });
      box.remove();
    };
    report();`);
  assert.equal(result.ran, false);
  assert.ok(result.violations.some((d) => d.startsWith('script-src')), JSON.stringify(result.violations));
  assert.deepEqual([result.color, result.align, result.width], ['rgb(1, 2, 3)', 'right', '123px']);
});

test('the shell carries the completed policy: script hashes, no style nonce', async () => {
  const policy = await session.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    fetch('/').then((r) => done(r.headers.get('content-security-policy')), (e) => done('failed: ' + e));`);
  const directives = policy.split('; ');
  assert.equal(directives.length, 9, policy);
  assert.match(directives[1], /^script-src 'self'( 'sha256-[A-Za-z0-9+/]+=*')+$/);
  assert.equal(directives[2], "style-src 'self' 'unsafe-inline'");
  assert.equal(directives[8], "frame-ancestors 'none'");
});

describe('the command channel', () => {
  test('round trip and error rejection', async () => {
    assert.equal(await session.invoke('get_default_workspace'), path.join(session.home, 'vardik-workspace'));
    assert.equal(await rejection(session.invoke('read_note', { workspacePath: session.home })),
                 'invalid args `filePath` for command `read_note`: command read_note missing required key filePath');
    assert.equal(await rejection(session.invoke('x')), 'Command x not found');
    assert.equal(await rejection(session.invoke('Get_default_workspace')), 'Command Get_default_workspace not found');
  });

  test('overlapping calls are answered one at a time in arrival order', async () => {
    // Clipboard reads wait in a nested main loop: the calls behind them must still wait their turn.
    const calls = [];
    for (let i = 0; i < 12; i += 1) {
      calls.push(['write_clipboard_text', { text: `text ${i}` }], ['read_clipboard_text', {}],
                 ['get_default_workspace', {}]);
    }
    const { order, results } = await session.invokeAll(calls);
    assert.deepEqual(order, calls.map((_, i) => i));
    for (let i = 0; i < 12; i += 1) {
      assert.deepEqual(results[3 * i + 1], { ok: true, value: `text ${i}` });
    }
  });

  test('extension commands are checked against the capability', async () => {
    assert.equal(await rejection(session.invoke('ext:window|close', {})), 'Command window|close is not allowed for window main');
    assert.equal(await rejection(session.invoke('ext:fs|exists', { path: '/' })), 'Command ext:fs|exists not found');
    assert.equal(await rejection(session.invoke('ext:opener|open_url', { url: 'file:///etc/passwd' })),
                 'Not allowed to open the address file:///etc/passwd');
  });

  test('native dialogs answer from the test queue', async () => {
    session.dialogs.push('/chosen/backup.zip');
    const options = { title: 'Import', filters: [{ name: 'Zip', extensions: ['zip'] }], multiple: false };
    assert.equal(await session.invoke('ext:dialog|open', { options }), '/chosen/backup.zip');
    assert.equal(await session.invoke('ext:dialog|save', { options: { defaultPath: 'note.html' } }), null);
    const asked = session.dialogs.requests();
    assert.deepEqual(asked.map((r) => r.kind), ['open', 'save']);
    assert.equal(asked[0].request.title, 'Import');
  });
});

describe('the asset scheme', () => {
  const png = PNG.sync.write(Object.assign(new PNG({ width: 3, height: 2 }), {}));
  const load = (file) => session.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const image = new Image();
    image.onload = () => done('loaded ' + image.naturalWidth + 'x' + image.naturalHeight);
    image.onerror = () => done('failed');
    image.src = 'asset://localhost/' + encodeURIComponent(arguments[0]);`, file);

  test('shows files below the home folder and nothing outside it', async () => {
    const inside = path.join(session.home, 'pictures', 'in.png');
    const outside = path.join(session.dir, 'outside', 'out.png');
    for (const file of [inside, outside]) {
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, png);
    }
    const escaping = path.join(session.home, 'escape.png');
    fs.symlinkSync(outside, escaping);
    assert.equal(await load(inside), 'loaded 3x2');
    assert.equal(await load(outside), 'failed');
    assert.equal(await load(escaping), 'failed');
    assert.equal(await load(path.join(session.home, 'pictures', '..', '..', 'outside', 'out.png')), 'failed');
    assert.equal(await load('pictures/in.png'), 'failed');
  });
});

test('links that open a new window go to the system handler; alert is a native message box', async () => {
  await session.driver.executeScript(`
    for (const [id, href, target] of [['web', 'https://example.com/x', '_blank'], ['file', 'file:///etc/hosts', '_blank'],
                                      ['plain', 'https://example.com/plain', '']]) {
      const link = document.createElement('a');
      Object.assign(link, { id, href, target, textContent: id });
      link.style.cssText = 'position:fixed;top:0;left:0;z-index:99999;display:block;padding:4px';
      document.body.appendChild(link);
    }`);
  for (const id of ['web', 'file', 'plain']) {
    await session.driver.executeScript('document.getElementById(arguments[0]).click()', id);
  }
  await session.driver.executeScript("alert('Saved')");
  await session.drained();
  const asked = session.dialogs.requests().filter((r) => r.kind === 'open-url' || r.kind === 'alert');
  assert.deepEqual(asked, [{ kind: 'open-url', request: { url: 'https://example.com/x' } },
                           { kind: 'alert', request: { message: 'Saved' } }]);
  assert.equal(await session.driver.executeScript('return location.href'), 'app://localhost/');
  await session.driver.executeScript("for (const id of ['web', 'file', 'plain']) document.getElementById(id).remove()");
});

test('navigation to another origin and new windows are refused', async () => {
  const opened = await session.driver.executeScript(`
    location.href = 'https://example.com/';
    return window.open('https://example.com/') === null;`);
  assert.equal(opened, true);
  await waitFor(() => session.dialogs.requests().some((r) => r.kind === 'refused-navigation'
    && r.request.url === 'https://example.com/'), { what: 'the navigation refused' });
  assert.equal(await session.driver.executeScript('return location.href'), 'app://localhost/');
});

test('the channel answers no page but the program\'s own', async () => {
  await session.driver.executeScript("location.href = 'about:blank'");
  await waitFor(async () => (await session.driver.executeScript('return location.href')) === 'about:blank');
  const text = await rejection(session.invoke('get_default_workspace'));
  assert.match(text, /answers only the program's own page/);
  await session.driver.get('app://localhost/');
  assert.equal(await session.invoke('get_default_workspace'), path.join(session.home, 'vardik-workspace'));
});
