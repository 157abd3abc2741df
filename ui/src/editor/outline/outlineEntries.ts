// The headings of the open note, as the editor shows them. The editor has headings of levels
// 1 to 4 only (an h5 or h6 of a freshly opened note shows as a paragraph), so only those are
// listed and counted: an entry's index is then the position of its heading in the editor.
export interface OutlineEntry {
  level: number;
  text: string;
  id: string;
  /** Position among all shown headings, the empty ones (not listed) included. */
  index: number;
}

export const SHOWN_HEADINGS = 'h1, h2, h3, h4';

export function outlineEntries(html: string): OutlineEntry[] {
  if (!html) return [];
  // An inert document: nothing in it loads or runs.
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const entries: OutlineEntry[] = [];
  doc.querySelectorAll(SHOWN_HEADINGS).forEach((heading, index) => {
    const text = (heading.textContent ?? '').trim();
    if (!text) return;
    entries.push({ level: Number(heading.tagName[1]), text, id: `heading-${index}`, index });
  });
  return entries;
}
