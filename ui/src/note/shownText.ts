// The text a piece of a note's source shows, character by character with where each stands in
// the source: what places an edit the user made in the shown text back into the source.

export interface Shown {
  text: string;
  /** Offsets in the source: the characters that write each shown one (an entity is several). */
  from: number[];
  to: number[];
}

/** What stands in shown text for a node without text of its own (an image, a line break). */
export const OBJECT = '\uFFFC';

export const ENTITY = /&(?:#\d{1,7}|#x[0-9a-f]{1,6}|[a-z][a-z0-9]{1,31});/iy;

let decoder: DOMParser | null = null;
export function decodeEntity(entity: string): string {
  decoder ??= new DOMParser();
  return decoder.parseFromString(`<p>${entity}</p>`, 'text/html').body.textContent ?? entity;
}

export function pushShown(shown: Shown, text: string, from: number, to: number): void {
  for (const c of text) {
    shown.text += c;
    shown.from.push(from);
    shown.to.push(to);
  }
}

/**
 * The characters of `source` from `start` to `end` as shown, an entity as what it stands for;
 * `at` tells where a character of `source` stands in the text the offsets are kept for.
 */
export function pushWithEntities(shown: Shown, source: string, start: number, end: number, at: (i: number) => number = (i) => i): void {
  for (let i = start; i < end; ) {
    let length = 1;
    let text = source[i];
    if (text === '&') {
      ENTITY.lastIndex = i;
      const entity = ENTITY.exec(source)?.[0];
      if (entity && i + entity.length <= end) {
        length = entity.length;
        text = decodeEntity(entity);
      }
    }
    pushShown(shown, text, at(i), at(i + length - 1) + 1);
    i += length;
  }
}

export interface TextChange {
  /** Where the change starts in the text before it. */
  head: number;
  removed: string;
  inserted: string;
}

/** The one run of characters that turned `before` into `after`; null where they are the same. */
export function textChange(before: string, after: string): TextChange | null {
  if (before === after) return null;
  let head = 0;
  while (head < before.length && head < after.length && before[head] === after[head]) head += 1;
  let tail = 0;
  while (tail < before.length - head && tail < after.length - head && before[before.length - 1 - tail] === after[after.length - 1 - tail]) tail += 1;
  return { head, removed: before.slice(head, before.length - tail), inserted: after.slice(head, after.length - tail) };
}

const BLANK = /\s/;

/**
 * The source's shown text over the text the nodes show, where the two differ only in blanks: a
 * line end between two inline elements the editor shows as a blank, a run of blanks as one,
 * blanks between two tags the editor keeps or drops. Each blank of the nodes stands for a blank
 * of the run it falls in, or for the place between two characters where the source has none.
 * Null where they differ otherwise.
 */
export function alignShown(source: Shown, nodes: string): Shown | null {
  if (source.text === nodes) return source;
  const aligned: Shown = { text: nodes, from: [], to: [] };
  const { text } = source;
  let i = 0;
  let j = 0;
  while (i < text.length || j < nodes.length) {
    if ((i < text.length && BLANK.test(text[i])) || (j < nodes.length && BLANK.test(nodes[j]))) {
      const run = i;
      while (i < text.length && BLANK.test(text[i])) i += 1;
      const edge = run > 0 ? source.to[run - 1] : run < text.length ? source.from[run] : 0;
      for (let k = 0; j < nodes.length && BLANK.test(nodes[j]); j++, k++) {
        const at = Math.min(run + k, i - 1);
        aligned.from.push(i > run ? source.from[at] : edge);
        aligned.to.push(i > run ? source.to[at] : edge);
      }
      continue;
    }
    if (i >= text.length || j >= nodes.length || text[i] !== nodes[j]) return null;
    aligned.from.push(source.from[i]);
    aligned.to.push(source.to[i]);
    i += 1;
    j += 1;
  }
  return aligned;
}
