// Where an image source points on disk. Paths are joined with "/" and nothing else is
// converted: a backslash is an ordinary character in a file name here.
import { pathFromAssetUrl } from '../../host';

/** Joins a workspace and a reference with "/", collapsing runs of slashes. */
export function joinWorkspacePath(workspacePath: string, reference: string): string {
  return `${workspacePath}/${reference}`.replace(/\/{2,}/g, '/');
}

export function isAbsolutePath(path: string): boolean {
  return path.startsWith('/');
}

/**
 * The file a reference answered by the image commands names: "images/<file>" lies in the
 * workspace; an absolute path (an image folder outside the workspace) is taken as it is.
 */
export function imageReferencePath(reference: string, workspacePath: string | null): string {
  if (isAbsolutePath(reference) || !workspacePath) return reference;
  return joinWorkspacePath(workspacePath, reference.replace(/^\/+/, ''));
}

/** The workspace's own images folder, written without a trailing slash. */
export function workspaceImagesFolder(workspacePath: string): string {
  return joinWorkspacePath(workspacePath, 'images').replace(/\/$/, '');
}

/**
 * The local file behind a shown image source, for copying and saving it: the path of an asset
 * URL, or a reference or path resolved against the workspace.
 */
export function localImagePath(src: string, workspacePath: string | null): string {
  const fromAsset = pathFromAssetUrl(src);
  if (fromAsset !== null) return fromAsset;
  const source = src.replace(/^\.\//, '');
  if (isAbsolutePath(source) || !workspacePath) return source;
  return joinWorkspacePath(workspacePath, source);
}

/** The file name a save dialog offers for a path or address. */
export function defaultImageName(pathOrUrl: string): string {
  const name = pathOrUrl.slice(pathOrUrl.lastIndexOf('/') + 1);
  return name || 'image.png';
}
