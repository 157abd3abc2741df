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
  it.each<[string, string, number, boolean]>([
    ['primary click', 'https://example.org/x', 0, true],
    ['middle click', 'https://example.org/x', 1, false],
    ['primary click on a link to another note', 'setup.md', 0, false],
    ['primary click on a link to a heading', '#usage', 0, false],
    ['primary click on a link of another program', 'obsidian://open?vault=notes&file=a', 0, false],
    ['primary click on a link with a scheme of a word', 'zotero://select/items/ABC', 0, false],
  ])('%s: never navigates; handed to the system handler: %s', async (_name, href, button, opens) => {
    host = installFakeHost({ 'ext:opener|open_url': () => null });
    editor = makeEditor(`<p><a href="${href}">site</a></p>`);
    const link = editor.view.dom.querySelector('a') as HTMLAnchorElement;
    const click = new MouseEvent('click', { bubbles: true, cancelable: true, button });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    await Promise.resolve();
    expect(host.calls).toEqual(opens ? [{ cmd: 'ext:opener|open_url', args: { url: href } }] : []);
  });
});
