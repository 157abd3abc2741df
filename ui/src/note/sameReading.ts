// Whether two runs of editor nodes read the same to the user: the check a save makes on what it
// wrote. Code is compared as it stands; outside code, white space counts as one blank and carries
// no marks (a converter moves a blank out of a mark), and what the Markdown of a note does not
// hold (alignment, a highlight without a colour, a span without a size) is not compared.
import type { Fragment, Mark, Node as DocNode } from '@tiptap/pm/model';

const IGNORED_ATTRS = new Set(['textAlign']);

function attrsKey(attrs: Record<string, unknown>): string {
  const kept = Object.keys(attrs)
    .filter((key) => !IGNORED_ATTRS.has(key))
    .sort()
    .map((key) => [key, attrs[key]]);
  return JSON.stringify(kept);
}

// A highlight without a colour, and a span that states no size (one with only a class, say).
const showsNothing = (mark: Mark) =>
  (mark.type.name === 'highlight' && !mark.attrs.color) || (mark.type.name === 'fontSize' && !mark.attrs.fontSize);

const shownMarks = (marks: readonly Mark[]) => marks.filter((mark) => !showsNothing(mark)).map((mark) => `${mark.type.name}${attrsKey(mark.attrs)}`);

/** The inline content of a text block as runs of text with the marks they show. */
function inlineRuns(block: DocNode): string[] {
  const runs: { text: string; marks: string }[] = [];
  const push = (text: string, marks: string) => {
    const last = runs[runs.length - 1];
    if (last && last.marks === marks) last.text += text;
    else runs.push({ text, marks });
  };
  block.forEach((child) => {
    if (!child.isText) {
      push('', `\u0000${child.type.name}${attrsKey(child.attrs)}`);
      return;
    }
    const marks = shownMarks(child.marks);
    if (marks.some((mark) => mark.startsWith('code'))) {
      push(child.text ?? '', marks.join(','));
      return;
    }
    for (const piece of (child.text ?? '').split(/(\s+)/)) {
      if (piece === '') continue;
      push(/^\s+$/.test(piece) ? ' ' : piece, /^\s+$/.test(piece) ? '' : marks.join(','));
    }
  });
  // A text block's blanks at its start and end show nothing.
  const first = runs[0];
  if (first?.marks === '') first.text = first.text.replace(/^ +/, '');
  const last = runs[runs.length - 1];
  if (last?.marks === '') last.text = last.text.replace(/ +$/, '');
  return runs.filter((run) => run.text !== '' || run.marks.startsWith('\u0000')).map((run) => `${run.marks}|${run.marks === '' ? run.text.replace(/ +/g, ' ') : run.text}`);
}

function key(node: DocNode): string {
  const name = `${node.type.name}${attrsKey(node.attrs)}`;
  // Code shows every blank and empty line it ends with: the reader keeps them.
  if (node.type.name === 'codeBlock') return `${name}:${JSON.stringify(node.textContent)}`;
  if (node.isTextblock) return `${name}:${JSON.stringify(inlineRuns(node))}`;
  const children: string[] = [];
  node.forEach((child) => children.push(key(child)));
  return `${name}[${children.join(',')}]`;
}

/** What each node of a run shows, as a text that is the same for runs that read the same. */
export function readingOf(nodes: Fragment): string[] {
  const keys: string[] = [];
  nodes.forEach((node) => keys.push(key(node)));
  return keys;
}

export function readsTheSame(a: Fragment, b: Fragment): boolean {
  if (a.childCount !== b.childCount) return false;
  for (let i = 0; i < a.childCount; i++) if (key(a.child(i)) !== key(b.child(i))) return false;
  return true;
}
