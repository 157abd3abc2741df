/**
 * Which folders are open after the tree changed: all of them on first display, a folder that
 * turns up opens, a folder the user closed stays closed while it exists.
 */
export function autoExpand(
  known: ReadonlySet<string>,
  expanded: ReadonlySet<string>,
  folderPaths: readonly string[],
): { known: Set<string>; expanded: Set<string> } {
  if (folderPaths.length === 0) return { known: new Set(), expanded: new Set() };
  const next = new Set(expanded);
  for (const path of folderPaths) if (known.size === 0 || !known.has(path)) next.add(path);
  return { known: new Set(folderPaths), expanded: next };
}
