// The clipboard-image check that follows every paste into the scroll container.
import type { Editor } from '@tiptap/core';
import { useEffect, type RefObject } from 'react';
import { pasteClipboardImage } from './insertImage';

export function usePasteImage(editor: Editor | null, container: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const element = container.current;
    if (!editor || !element) return;
    const onPaste = (event: ClipboardEvent) => {
      // The editor has taken the text by now; the web view must not paste anything more.
      event.preventDefault();
      void pasteClipboardImage(editor);
    };
    element.addEventListener('paste', onPaste);
    return () => element.removeEventListener('paste', onPaste);
  }, [editor, container]);
}
