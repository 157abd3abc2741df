// The web view shows files from disk through the host's "asset" scheme. The whole absolute path
// is one encoded component, so the host can read it back without guessing at separators.

const ASSET_PREFIX = 'asset://localhost/';
// Forms other writers may have stored; accepted when reading an address back.
const READ_PREFIXES = [ASSET_PREFIX, 'http://asset.localhost/', 'https://asset.localhost/'];

export function assetUrl(path: string): string {
  return ASSET_PREFIX + encodeURIComponent(path);
}

/** The file path of an asset URL, or null when the text is no asset URL (or badly encoded). */
export function pathFromAssetUrl(url: string): string | null {
  const lower = url.toLowerCase();
  const prefix = READ_PREFIXES.find((p) => lower.startsWith(p));
  if (!prefix) return null;
  try {
    return decodeURIComponent(url.slice(prefix.length));
  } catch {
    return null;
  }
}
