// The first text of each font size and weight makes the web view look the font up through the
// whole stack of the style sheet; where its first families are not installed that took some
// 15 ms for each, and the working layout's first display paid them all at once. Laid out hidden
// while the splash still shows, they are ready when the layout comes.

/** The size and weight tokens of the text the working layout shows first. */
const FIRST_SCREEN_FONTS: ReadonlyArray<readonly [size: string, weight: string]> = [
  ['--text-xs', '--weight-medium'],
  ['--text-xs', '--weight-semibold'],
  ['--text-sm', '--weight-medium'],
  ['--text-base', '--weight-normal'],
  ['--text-lg', '--weight-bold'],
];
// Latin and Chinese: the interface's text needs the fallback font of each size too.
const SAMPLE = 'Ab 新';

/** Lays out a hidden line in each of those fonts, then takes it away again. */
export function warmFirstScreenFonts(doc: Document = document): void {
  const box = doc.createElement('div');
  box.setAttribute('aria-hidden', 'true');
  box.style.cssText = 'position:fixed;left:-10000px;top:0;visibility:hidden;pointer-events:none';
  for (const [size, weight] of FIRST_SCREEN_FONTS) {
    const line = doc.createElement('span');
    line.style.fontSize = `var(${size})`;
    line.style.fontWeight = `var(${weight})`;
    line.textContent = SAMPLE;
    box.append(line);
  }
  doc.body.append(box);
  void box.offsetWidth;
  box.remove();
}
