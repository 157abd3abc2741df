// New images in the note: chosen in the open dialog or taken from the clipboard, written into
// the image folder by the native side, then inserted as image blocks.
import type { Editor } from '@tiptap/core';
import { assetUrl, openDialog } from '../../host';
import { succeeded, type ActionResult } from '../../stores/actionResult';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { errorText } from './errorText';
import { imageReferencePath } from './imagePaths';

const INSERT_FILTERS = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp'] }];

/** The folder new image files go to: the setting when set, else the default one (asked each time). */
async function imageFolder(): Promise<ActionResult<string>> {
  const store = useWorkspaceStore.getState();
  const folder = store.settings.imageSavePath ? succeeded(store.settings.imageSavePath) : await store.getDefaultImageDir();
  if (!folder.ok) return folder;
  const made = await store.ensureImageDir(folder.value);
  return made.ok ? folder : made;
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
  const fail = (error: unknown) => {
    console.error('Failed to insert image:', error);
    window.alert(`Failed to insert image: ${errorText(error)}`);
  };
  const folder = await imageFolder();
  if (!folder.ok) return fail(folder.error);
  let chosen: string | null;
  try {
    chosen = await openDialog({ title: 'Select Image to Insert', filters: INSERT_FILTERS });
  } catch (error) {
    return fail(error);
  }
  if (!chosen || !canInsert(editor)) return;
  const reference = await useWorkspaceStore.getState().importImage(folder.value, chosen);
  if (!reference.ok) return fail(reference.error);
  // Inserted where the selection is now: the user may have moved on while the file copied.
  if (canInsert(editor)) insertImageNode(editor, reference.value, useWorkspaceStore.getState().workspacePath);
}

/** After every paste: an image on the clipboard is saved and inserted too. No image, no message. */
export async function pasteClipboardImage(editor: Editor | null): Promise<void> {
  if (!canInsert(editor)) return;
  const folder = await imageFolder();
  if (!folder.ok) return;
  const reference = await useWorkspaceStore.getState().saveClipboardImage(folder.value);
  // A failure means the clipboard holds no image: the framework has pasted the text already.
  if (reference.ok && canInsert(editor)) insertImageNode(editor, reference.value, useWorkspaceStore.getState().workspacePath);
}
