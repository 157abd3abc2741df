// New images in the note: chosen in the open dialog or taken from the clipboard, written into
// the image folder by the native side, then inserted as image blocks.
import type { Editor } from '@tiptap/core';
import { assetUrl, openDialog } from '../../host';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { errorText } from './errorText';
import { imageReferencePath } from './imagePaths';

const INSERT_FILTERS = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp'] }];

/** The folder new image files go to: the setting when set, else the default one (asked each time). */
async function imageFolder(): Promise<string> {
  const store = useWorkspaceStore.getState();
  const folder = store.settings.imageSavePath || (await store.getDefaultImageDir());
  await store.ensureImageDir(folder);
  return folder;
}

function canInsert(editor: Editor | null): editor is Editor {
  return editor !== null && !editor.isDestroyed && editor.isEditable;
}

/**
 * Inserts an image block at the start of the selection, without replacing it; a paragraph
 * holding that place is split around the image. `reference` is what the image commands
 * answer: "images/<file>", or an absolute path for a folder outside the workspace.
 */
export function insertImageNode(editor: Editor, reference: string, workspacePath: string | null): void {
  const src = assetUrl(imageReferencePath(reference, workspacePath));
  editor
    .chain()
    .insertContentAt(editor.state.selection.from, { type: 'image', attrs: { src, widthPercent: 100, align: 'center' } })
    .run();
}

/** The toolbar's image button. */
export async function insertImageFromFile(editor: Editor | null): Promise<void> {
  try {
    const folder = await imageFolder();
    const chosen = await openDialog({ title: 'Select Image to Insert', filters: INSERT_FILTERS });
    if (!chosen || !canInsert(editor)) return;
    const reference = await useWorkspaceStore.getState().importImage(folder, chosen);
    // Inserted where the selection is now: the user may have moved on while the file copied.
    if (canInsert(editor)) insertImageNode(editor, reference, useWorkspaceStore.getState().workspacePath);
  } catch (error) {
    console.error('Failed to insert image:', error);
    window.alert(`Failed to insert image: ${errorText(error)}`);
  }
}

/** After every paste: an image on the clipboard is saved and inserted too. No image, no message. */
export async function pasteClipboardImage(editor: Editor | null): Promise<void> {
  if (!canInsert(editor)) return;
  try {
    const folder = await imageFolder();
    const reference = await useWorkspaceStore.getState().saveClipboardImage(folder);
    if (canInsert(editor)) insertImageNode(editor, reference, useWorkspaceStore.getState().workspacePath);
  } catch {
    // The clipboard holds no image: the framework has pasted the text already.
  }
}
