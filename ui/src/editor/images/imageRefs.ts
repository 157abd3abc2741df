// Notes store images as "images/<file>" references (or absolute paths for files outside the
// workspace); the editor shows them through asset URLs. These two turn one into the other.
import { assetUrl, pathFromAssetUrl } from '../../host';
import { joinWorkspacePath, workspaceImagesFolder } from './imagePaths';

// An img start tag, attribute by attribute, so a ">" inside a quoted value does not end it.
const IMG_TAG = /<img\b(?:\s+[^\s"'>/=]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s"'=<>`]+))?|\s*\/)*\s*>/gi;
const SRC_ATTRIBUTE = /(\ssrc\s*=\s*)(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+))/i;

const NAMED: Record<string, string> = { amp: '&', quot: '"', apos: "'", lt: '<', gt: '>', nbsp: '\u00a0' };

// The character references serialisers write into attribute values; others stay as written.
function decodeAttribute(value: string): string {
  return value.replace(/&(?:#(\d+)|#x([0-9a-f]+)|([a-z]+));/gi, (whole, dec?: string, hex?: string, name?: string) => {
    if (name !== undefined) return NAMED[name.toLowerCase()] ?? whole;
    const code = dec !== undefined ? parseInt(dec, 10) : parseInt(hex!, 16);
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

function encodeAttribute(value: string): string {
  return value.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** Rewrites the src of every img tag; `change` answers the new source or null to leave it. */
function rewriteSources(html: string, change: (src: string) => string | null): string {
  return html.replace(IMG_TAG, (tag) => {
    const found = SRC_ATTRIBUTE.exec(tag);
    if (!found) return tag;
    const written = found[2] ?? found[3] ?? found[4] ?? '';
    const next = change(decodeAttribute(written));
    if (next === null) return tag;
    const start = found.index + found[1].length;
    const end = found.index + found[0].length;
    return `${tag.slice(0, start)}"${encodeAttribute(next)}"${tag.slice(end)}`;
  });
}

function isLocalAbsolute(src: string): boolean {
  return src.startsWith('/') && !src.startsWith('//');
}

/** Image references and absolute paths to asset URLs, for showing a note in the editor. */
export function imageRefsToAssetUrls(html: string, workspacePath: string | null): string {
  if (!workspacePath) return html;
  return rewriteSources(html, (src) => {
    if (src.toLowerCase().startsWith('images/')) return assetUrl(joinWorkspacePath(workspacePath, src));
    if (isLocalAbsolute(src)) return assetUrl(src);
    return null;
  });
}

/**
 * Asset URLs back to what the note stores: "images/<file>" for a file directly in the
 * workspace's images folder, the absolute path for any other file.
 */
export function assetUrlsToImageRefs(html: string, workspacePath: string | null): string {
  const imagesFolder = workspacePath ? workspaceImagesFolder(workspacePath) : null;
  return rewriteSources(html, (src) => {
    const path = pathFromAssetUrl(src);
    if (path === null) return null;
    const cut = path.lastIndexOf('/');
    const folder = path.slice(0, cut).replace(/\/{2,}/g, '/');
    const file = path.slice(cut + 1);
    return imagesFolder !== null && folder === imagesFolder && file !== '' ? `images/${file}` : path;
  });
}
