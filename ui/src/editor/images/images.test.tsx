import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { assetUrl, extensionCommands } from '../../host';
import { installFakeHost, type FakeHost } from '../../host/fakeHost';
import { useNoteStore } from '../../stores/noteStore';
import { resetStores } from '../../stores/resetStores';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import Editor from '../Editor';
import { installLayoutStubs } from '../../test-support/editorHarness';

const W = '/home/u/vardik-workspace';
const T = '2026-03-01T08:05:09.042Z';
let host: FakeHost;
let alerts: string[];

function openNote(html: string) {
  useWorkspaceStore.setState({ workspacePath: W, settings: { ...useWorkspaceStore.getState().settings, language: 'en' } });
  useNoteStore.setState({
    currentNote: { id: 'n1', title: 'img', tags: [], verified: false, favorite: false, created: T, updated: T, file_path: 'a.md' },
    currentContent: html,
    isDirty: false,
  });
  render(<Editor />);
}

const editor = () => (document.querySelector('.editor-surface') as HTMLElement & { editor: import('@tiptap/core').Editor }).editor;

function caretAt(pos: number) {
  act(() => editor().view.dispatch(editor().state.tr.setSelection(TextSelection.create(editor().state.doc, pos))));
}

beforeEach(() => {
  installLayoutStubs();
  resetStores();
  alerts = [];
  vi.spyOn(window, 'alert').mockImplementation((text) => void alerts.push(String(text)));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  host = installFakeHost({
    get_default_image_dir: () => `${W}/images`,
    ensure_image_dir: () => null,
    [extensionCommands.dialogOpen]: () => '/home/u/Pictures/cat.png',
    import_image: () => 'images/imported-1.png',
    save_clipboard_image: () => {
      throw 'No image in clipboard';
    },
    save_note: () => null,
  });
});
afterEach(() => {
  cleanup();
  host.restore();
});

describe('images in the editor', () => {
  it('inserts a chosen file where the caret is, splitting the paragraph, and saves it as images/<file>', async () => {
    openNote('<p>ab</p>');
    caretAt(2);
    fireEvent.click(screen.getByTitle('Insert Image'));
    const shown = assetUrl(`${W}/images/imported-1.png`);
    await waitFor(() => expect(editor().getHTML()).toBe(`<p>a</p><img src="${shown}" data-align="center"><p>b</p>`));
    const dialog = host.calls.find((c) => c.cmd === extensionCommands.dialogOpen)!;
    expect(dialog.args.options).toMatchObject({ title: 'Select Image to Insert', filters: [{ name: 'Images' }] });
    expect(host.calls.find((c) => c.cmd === 'import_image')?.args).toEqual({
      workspacePath: W,
      imageDir: `${W}/images`,
      sourcePath: '/home/u/Pictures/cat.png',
    });
    await act(() => useNoteStore.getState().saveNote(W));
    const written = host.calls.find((c) => c.cmd === 'save_note')!.args.content as string;
    expect(written).toContain('<img src="images/imported-1.png" data-align="center">');
  });

  it('shows an image of a folder outside the workspace by its path, and tells a failed import', async () => {
    host.on('import_image', () => '/data/pics/imported-2.png');
    openNote('<p>x</p>');
    fireEvent.click(screen.getByTitle('Insert Image'));
    await waitFor(() => expect(editor().getHTML()).toContain(`src="${assetUrl('/data/pics/imported-2.png')}"`));
    host.on('import_image', () => {
      throw 'Source image file does not exist';
    });
    fireEvent.click(screen.getByTitle('Insert Image'));
    await waitFor(() => expect(alerts).toEqual(['Failed to insert image: Source image file does not exist']));
  });

  it('a paste inserts the clipboard image once it is saved; without one, nothing and no message', async () => {
    openNote('<p>x</p>');
    const before = editor().getHTML();
    fireEvent.paste(document.querySelector('.editor-content')!);
    await waitFor(() => expect(host.names()).toContain('save_clipboard_image'));
    expect([editor().getHTML(), alerts]).toEqual([before, []]);
    host.on('save_clipboard_image', () => 'images/pasted-1.png');
    fireEvent.paste(document.querySelector('.editor-content')!);
    await waitFor(() => expect(editor().getHTML()).toContain(assetUrl(`${W}/images/pasted-1.png`)));
  });

  it('scales and aligns from the image menu, marking the note dirty', async () => {
    openNote('<img src="images/a.png"><p>x</p>');
    const image = () => document.querySelector('.editor-surface img')!;
    const choose = (entry: string, value: string) => {
      fireEvent.contextMenu(image());
      fireEvent.mouseEnter(screen.getByText(entry));
      fireEvent.click(screen.getByText(value));
    };
    choose('Scale', '50%');
    expect(editor().getHTML()).toContain('data-width-percent="50" style="width: 50%;" data-align="center"');
    expect(useNoteStore.getState().isDirty).toBe(true);
    fireEvent.contextMenu(image());
    fireEvent.mouseEnter(screen.getByText('Align'));
    expect(screen.getByText('Center').closest('.context-menu-item')?.className).toContain('selected');
    fireEvent.click(screen.getByText('Left'));
    expect(editor().getHTML()).toContain('data-align="left"');
    expect(screen.queryByText('Copy Image')).toBeNull();
  });
});
