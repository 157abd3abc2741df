import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../host/fakeHost';
import { ensureIdleCallback } from '../idleCallback';
import { useNoteStore } from '../stores/noteStore';
import { resetStores } from '../stores/resetStores';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { MainLayout } from './MainLayout';
import { WAIT_BOUND_MS } from '../test-support/waitBound';

// An editor that fails on one note and works on every other.
vi.mock('../editor/Editor', async () => {
  const { useNoteStore: notes } = await import('../stores/noteStore');
  return {
    default: function FailingEditor() {
      const path = notes((s) => s.currentNote?.file_path);
      if (path === 'bad.md') throw new Error('editor failed');
      return <div className="editor-area">{path}</div>;
    },
  };
});

let host: FakeHost;
beforeAll(() => ensureIdleCallback());
beforeEach(() => {
  resetStores();
  host = installFakeHost({ get_file_tree: () => [], get_all_notes: () => [], get_recent_notes: () => [], get_all_tags: () => [] });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  host.restore();
});

const open = (file_path: string) =>
  act(() => useNoteStore.setState((s) => ({ currentNote: { file_path } as never, openGeneration: s.openGeneration + 1 })));

it('an editor that failed on one note comes back when the next note opens', async () => {
  useWorkspaceStore.setState({ workspacePath: '/w' });
  render(<MainLayout initialized />);
  open('bad.md');
  await vi.waitFor(() => expect(document.querySelector('.editor-container:not(.lazy-loading)')).not.toBeNull(), WAIT_BOUND_MS);
  expect(document.querySelector('.editor-area')).toBeNull();
  open('good.md');
  expect((await screen.findByText('good.md')).className).toBe('editor-area');
});

it('without an open note the layout shows its placeholder, where Ctrl+S is still kept from the page', async () => {
  useWorkspaceStore.setState({ workspacePath: '/w' });
  render(<MainLayout initialized />);
  // The placeholder is the layout's own: no editor, and no wait for its module.
  expect(document.querySelector('.editor-placeholder')).not.toBeNull();
  expect(document.querySelector('.lazy-loading')).toBeNull();
  const save = new KeyboardEvent('keydown', { key: 's', ctrlKey: true, cancelable: true });
  window.dispatchEvent(save);
  expect(save.defaultPrevented).toBe(true);
  expect(host.names()).not.toContain('save_note');
  open('good.md');
  expect((await screen.findByText('good.md')).className).toBe('editor-area');
  expect(document.querySelector('.editor-placeholder')).toBeNull();
});

it('the placeholder shown with the entry keeps its own fade off after the entry; one shown later has it', async () => {
  useWorkspaceStore.setState({ workspacePath: '/w' });
  const { rerender } = render(<MainLayout initialized entering />);
  const still = () => document.querySelector('.editor-placeholder')?.classList.contains('entered-with-layout');
  expect(still()).toBe(true);
  // The entry ends: the fade must not start then.
  rerender(<MainLayout initialized />);
  expect(still()).toBe(true);
  open('good.md');
  await screen.findByText('good.md');
  act(() => useNoteStore.setState({ currentNote: null }));
  expect(still()).toBe(false);
});
