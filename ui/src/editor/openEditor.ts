// The editor of the open note, for the panels beside it (the outline), which live outside the
// editor's own component.
import type { Editor } from '@tiptap/core';
import { useSyncExternalStore } from 'react';

let current: Editor | null = null;
const listeners = new Set<() => void>();

function publish(editor: Editor | null): void {
  if (current === editor) return;
  current = editor;
  listeners.forEach((listener) => listener());
}

export function setOpenEditor(editor: Editor): void {
  publish(editor);
}

/** Only the editor that is still the open one is withdrawn. */
export function clearOpenEditor(editor: Editor): void {
  if (current === editor) publish(null);
}

export function getOpenEditor(): Editor | null {
  return current;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useOpenEditor(): Editor | null {
  return useSyncExternalStore(subscribe, getOpenEditor);
}
