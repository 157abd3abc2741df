// Copy Image and Save Image As of the image menu. Each answers whether it finished, so the
// menu closes; a failure or a cancelled dialog leaves the menu open.
import { invokeCommand, pathFromAssetUrl, saveDialog } from '../../host';
import { errorText } from './errorText';
import { defaultImageName, joinWorkspacePath, localImagePath } from './imagePaths';

const SAVE_FILTERS = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp'] }];
const DATA_IMAGE = /^data:image\/\w+;base64,/i;
const WEB_ADDRESS = /^https?:/i;

function base64Of(dataUrl: string): string {
  const prefix = DATA_IMAGE.exec(dataUrl);
  if (!prefix) throw 'The image is not base64 data';
  return dataUrl.slice(prefix[0].length);
}

function bytesOf(base64: string): number[] {
  const binary = atob(base64);
  return Array.from(binary, (c) => c.charCodeAt(0));
}

/** A data image reaches the clipboard through a short-lived file, removed whatever happens. */
async function copyDataImage(dataUrl: string, workspacePath: string | null): Promise<void> {
  const imageData = bytesOf(base64Of(dataUrl));
  const imagePath = joinWorkspacePath(workspacePath ?? '', `temp-clipboard-${Date.now()}.png`);
  await invokeCommand('write_image_to_temp', { imagePath, imageData });
  try {
    await invokeCommand('copy_image_to_clipboard', { imagePath });
  } finally {
    await invokeCommand('delete_temp_file', { imagePath }).catch(() => {});
  }
}

export async function copyImage(src: string, workspacePath: string | null): Promise<boolean> {
  if (!src) return false;
  if (src.toLowerCase().startsWith('data:image')) {
    try {
      await copyDataImage(src, workspacePath);
      return true;
    } catch (error) {
      console.error('[CopyImage] base64 copy failed:', error);
      window.alert('Failed to copy image from clipboard data.');
      return false;
    }
  }
  if (pathFromAssetUrl(src) === null && WEB_ADDRESS.test(src)) {
    window.alert('Cannot copy remote image. Only local images can be copied.');
    return false;
  }
  try {
    await invokeCommand('copy_image_to_clipboard', { imagePath: localImagePath(src, workspacePath) });
    return true;
  } catch (error) {
    console.error('[CopyImage] error:', error);
    window.alert(`Failed to copy image: ${errorText(error)}`);
    return false;
  }
}

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject('Failed to read image');
    reader.readAsDataURL(blob);
  });
}

type Source = { sourceType: 'local' | 'base64'; sourceData: string; defaultPath: string };

/** What to save and the name to offer; null when the action ends without a save (already told). */
async function saveSource(src: string, workspacePath: string | null): Promise<Source | null> {
  const assetPath = pathFromAssetUrl(src);
  if (assetPath !== null) return { sourceType: 'local', sourceData: assetPath, defaultPath: defaultImageName(assetPath) };
  if (src.toLowerCase().startsWith('data:image')) {
    return { sourceType: 'base64', sourceData: base64Of(src), defaultPath: 'image.png' };
  }
  if (WEB_ADDRESS.test(src)) {
    const answer = await fetch(src);
    if (!answer.ok) {
      window.alert('Failed to fetch remote image.');
      return null;
    }
    const data = base64Of(await readAsDataUrl(await answer.blob()));
    return { sourceType: 'base64', sourceData: data, defaultPath: defaultImageName(new URL(src).pathname) };
  }
  const path = localImagePath(src, workspacePath);
  return { sourceType: 'local', sourceData: path, defaultPath: defaultImageName(path) };
}

export async function saveImageAs(src: string, workspacePath: string | null): Promise<boolean> {
  if (!src) return false;
  try {
    const source = await saveSource(src, workspacePath);
    if (!source) return false;
    const destPath = await saveDialog({ defaultPath: source.defaultPath, filters: SAVE_FILTERS });
    if (!destPath) return false;
    await invokeCommand('save_image_to_file', { sourceType: source.sourceType, sourceData: source.sourceData, destPath });
    return true;
  } catch (error) {
    console.error('[SaveImageAs] error:', error);
    window.alert(`Failed to save image: ${errorText(error)}`);
    return false;
  }
}
