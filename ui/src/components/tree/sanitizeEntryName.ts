/**
 * A typed category or note name made safe to use as a file name: trimmed, without the
 * characters file systems refuse, without one trailing run of slashes and dots.
 */
export function sanitizeEntryName(text: string): string {
  return text
    .trim()
    .replace(/[<>:"\\|?*\u0000-\u001F]/g, '')
    .replace(/[/.]+$/, '')
    .trim();
}
