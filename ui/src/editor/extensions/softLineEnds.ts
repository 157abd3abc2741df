// A paragraph read from a file wrapped at a column holds its line ends as line feeds. When a key
// is typed into such a paragraph, the web view splits the text it edits at each line feed and puts
// a line break element there, which the editor reads as a hard break: one key would write breaks
// the user never made. So a step that takes a paragraph's line feeds and gives hard breaks in their
// place gets the line feeds back; and the editor reads paragraphs and headings it re-reads from the
// page with their line feeds, not as blanks. A hard break the user makes (Shift+Enter) replaces no
// line feed and stays.
import Heading from '@tiptap/extension-heading';
import Paragraph from '@tiptap/extension-paragraph';
import type { Fragment } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { ReplaceStep } from '@tiptap/pm/transform';
import { mendAfterEdits } from './mendAfterEdits';

export const LineEndParagraph = Paragraph.extend({ whitespace: 'pre' });
export const LineEndHeading = Heading.extend({ whitespace: 'pre' });

const BREAK = -1;
const OTHER = -2;

/** The inline content of a run as character codes, a hard break as BREAK, with each one's offset. */
function inlineCodes(content: Fragment): { codes: number[]; offsets: number[] } {
  const codes: number[] = [];
  const offsets: number[] = [];
  content.forEach((node, offset) => {
    if (node.isText) {
      const text = node.text ?? '';
      // A line feed in code is the code's own.
      const code = node.marks.some((mark) => mark.type.spec.code);
      for (let i = 0; i < text.length; i++) {
        const c = text.charCodeAt(i);
        codes.push(code && c === 10 ? OTHER : c);
        offsets.push(offset + i);
      }
    } else {
      codes.push(node.type.name === 'hardBreak' ? BREAK : OTHER);
      offsets.push(offset);
    }
  });
  return { codes, offsets };
}

/**
 * Where a step inside one text block put a hard break in place of a line feed: the offsets, in
 * its new content, of the hard breaks that stand where the old text had a line feed, found in
 * the runs the two have in common at their start and at their end.
 */
function breaksForLineFeeds(before: Fragment, after: Fragment): number[] {
  // What the step put in first, which is short as a rule: a deletion of a thousand lines reads none of them.
  const now = inlineCodes(after);
  if (!now.codes.includes(BREAK)) return [];
  const old = inlineCodes(before);
  if (!old.codes.includes(10)) return [];
  const same = (a: number, b: number) => a === b || (a === 10 && b === BREAK);
  const found: number[] = [];
  let head = 0;
  while (head < old.codes.length && head < now.codes.length && same(old.codes[head], now.codes[head])) {
    if (old.codes[head] === 10 && now.codes[head] === BREAK) found.push(now.offsets[head]);
    head += 1;
  }
  for (let o = old.codes.length - 1, n = now.codes.length - 1; o >= head && n >= head && same(old.codes[o], now.codes[n]); o--, n--) {
    if (old.codes[o] === 10 && now.codes[n] === BREAK) found.push(now.offsets[n]);
  }
  return found;
}

/** Positions, in the document after `transactions`, of hard breaks a step put in place of line feeds. */
function lostLineFeeds(transactions: readonly Transaction[]): number[] {
  const positions: number[] = [];
  transactions.forEach((tr, t) => {
    tr.steps.forEach((step, i) => {
      if (!(step instanceof ReplaceStep) || step.slice.openStart > 0 || step.slice.openEnd > 0) return;
      const doc = tr.docs[i];
      const $from = doc.resolve(step.from);
      if (!$from.parent.isTextblock || step.to > $from.end()) return;
      const later = [tr.mapping.slice(i + 1), ...transactions.slice(t + 1).map((other) => other.mapping)];
      for (const offset of breaksForLineFeeds(doc.slice(step.from, step.to).content, step.slice.content)) {
        let pos = step.from + offset;
        let gone = false;
        for (const mapping of later) {
          const mapped = mapping.mapResult(pos, 1);
          gone ||= mapped.deleted;
          pos = mapped.pos;
        }
        if (!gone) positions.push(pos);
      }
    });
  });
  return positions;
}

export const SoftLineEnds = mendAfterEdits('softLineEnds', (transactions, _old, state) => {
  const tr = state.tr;
  // From the end, so that the positions before stay where they are.
  for (const pos of [...new Set(lostLineFeeds(transactions))].sort((a, b) => b - a)) {
    if (state.doc.nodeAt(pos)?.type.name !== 'hardBreak') continue;
    tr.replaceWith(pos, pos + 1, state.schema.text('\n', state.doc.resolve(pos).marks()));
  }
  return tr.docChanged ? tr : null;
});
