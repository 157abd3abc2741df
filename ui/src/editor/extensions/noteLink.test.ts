import type { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '../../host/fakeHost';
import { makeEditor } from '../../test-support/editorHarness';

let editor: Editor | null = null;
let host: FakeHost | null = null;
afterEach(() => {
  editor?.destroy();
  host?.restore();
  editor = null;
  host = null;
});

describe('a click on a link', () => {
  it.each<[string, number, boolean]>([
    ['primary click', 0, true],
    ['middle click', 1, false],
  ])('%s: never navigates; handed to the system handler: %s', async (_name, button, opens) => {
    host = installFakeHost({ 'ext:opener|open_url': () => null });
    editor = makeEditor('<p><a href="https://example.org/x">site</a></p>');
    const link = editor.view.dom.querySelector('a') as HTMLAnchorElement;
    const click = new MouseEvent('click', { bubbles: true, cancelable: true, button });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    await Promise.resolve();
    expect(host.calls).toEqual(opens ? [{ cmd: 'ext:opener|open_url', args: { url: 'https://example.org/x' } }] : []);
  });
});
