// Notes store images as "images/<file>" references; the editor shows them through asset URLs.
import { assetUrl, pathFromAssetUrl } from '../host';

const IMG_SRC = /(<img\b[^>]*?\ssrc=")([^"]*)(")/gi;

/** Image references to asset URLs of the workspace's files, for showing a note in the editor. */
export function imageRefsToAssetUrls(html: string, workspacePath: string | null): string {
  if (!workspacePath) return html;
  return html.replace(IMG_SRC, (whole, open: string, src: string, close: string) => {
    if (!src.toLowerCase().startsWith('images/')) return whole;
    const path = `${workspacePath.replace(/\\/g, '/')}/${src}`.replace(/\/{2,}/g, '/');
    return open + assetUrl(path) + close;
  });
}

/** Asset URLs back to image references (or absolute paths for images outside a workspace). */
export function assetUrlsToImageRefs(html: string): string {
  return html.replace(IMG_SRC, (whole, open: string, src: string, close: string) => {
    const path = pathFromAssetUrl(src);
    if (path === null) return whole;
    const inImages = /[^/\\]*images[/\\]([^/\\]+)$/.exec(path);
    return open + (inImages ? `images/${inImages[1]}` : path) + close;
  });
}
