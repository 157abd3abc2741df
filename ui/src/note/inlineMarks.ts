// Inline content as runs of text, each with its marks. The editor's HTML nests the marks of each
// run in one fixed order, so a mark that spans runs with different other marks comes in pieces
// (`<code><em>a</em></code><em> b</em>`), and each piece would get delimiters of its own. Here a
// text block is rebuilt with each mark opened once over the runs it spans, longer spans outside,
// inline code innermost (Markdown has no formatting inside backticks); and its runs can be compared
// with what a reader made of the Markdown.

// Written as raw HTML, start tag, content, end tag.
export const HTML_ONLY_INLINE = ['U', 'SUB', 'SUP', 'S', 'DEL', 'STRIKE'];
// Written as their content only.
const TRANSPARENT = new Set(
  'ABBR BDI BDO BIG CITE DATA DFN FONT INS KBD LABEL MARK NOBR Q SAMP SMALL SPAN TIME TT VAR'.split(' '),
);
// Written as nothing.
const DROPPED = new Set(['WBR', 'INPUT']);
const IMAGE_HTML_ATTRIBUTES = ['data-width-percent', 'data-align', 'style', 'width', 'height'];

export const isKeptImage = (img: Element) => IMAGE_HTML_ATTRIBUTES.some((a) => img.hasAttribute(a));

export function isStyledInline(node: Node): boolean {
  if (node.nodeName !== 'SPAN' && node.nodeName !== 'MARK') return false;
  const element = node as Element;
  return ['style', 'data-font-size', 'data-color'].some((a) => element.hasAttribute(a));
}

/** An element's start and end tags as written, without its content. */
export function tagsOf(element: Element): [string, string] {
  const shell = (element.cloneNode(false) as Element).outerHTML;
  const end = `</${element.localName}>`;
  return [shell.slice(0, shell.length - end.length), end];
}

type MarkKind = 'em' | 'strong' | 'code' | 'link' | 'html';

interface Mark {
  key: string;
  kind: MarkKind;
  element: Element;
}

interface Item {
  /** A text, a line break or an image. */
  node: Node;
  marks: Mark[];
}

function markOf(element: Element): Mark | null | undefined {
  const name = element.nodeName;
  if (name === 'EM' || name === 'I') return { key: 'em', kind: 'em', element };
  if (name === 'STRONG' || name === 'B') return { key: 'strong', kind: 'strong', element };
  if (name === 'CODE') return { key: 'code', kind: 'code', element };
  if (name === 'A') return element.getAttribute('href') ? { key: tagsOf(element)[0], kind: 'link', element } : null;
  if (HTML_ONLY_INLINE.includes(name) || isStyledInline(element)) return { key: tagsOf(element)[0], kind: 'html', element };
  if (TRANSPARENT.has(name)) return null;
  // Anything else is not plain inline content.
  return undefined;
}

/** The runs of a block, or null when it holds more than text, marks, breaks and plain images. */
function itemsOf(block: Element): (Item[] & { nested?: boolean }) | null {
  const items: Item[] & { nested?: boolean } = [];
  const visit = (parent: Node, marks: Mark[]): boolean => {
    for (let child = parent.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) {
        items.push({ node: child, marks });
        continue;
      }
      if (child.nodeType !== Node.ELEMENT_NODE) continue;
      const element = child as Element;
      const name = element.nodeName;
      if (name === 'BR') {
        // A break carries no delimiters: one next to a break neither opens nor closes, so a mark
        // over a break is written on each side of it, the block rebuilt.
        // (Inline code writes a break in it as the converter always has, within its backticks.)
        const kept = marks.filter((m) => m.kind === 'html' || m.kind === 'code');
        if (kept.length !== marks.length) items.nested = true;
        items.push({ node: element, marks: kept });
        continue;
      }
      if (name === 'IMG' && !isKeptImage(element)) {
        items.push({ node: element, marks });
        continue;
      }
      if (DROPPED.has(name)) continue;
      const mark = markOf(element);
      if (mark === undefined) return false;
      const repeated = mark !== null && marks.some((m) => m.key === mark.key);
      // A mark inside the same mark (<em> in <em>) is one mark: the block is rebuilt without it.
      if (repeated) items.nested = true;
      const inner = mark === null || repeated ? marks : [...marks, mark];
      const before = items.length;
      if (!visit(element, inner)) return false;
      // A link without text is still written.
      if (name === 'A' && items.length === before) items.push({ node: element.cloneNode(false), marks });
    }
    return true;
  };
  return visit(block, []) ? items : null;
}

const hasMark = (item: Item, key: string) => item.marks.some((m) => m.key === key);
const inCode = (item: Item) => item.marks.some((m) => m.kind === 'code');
const otherMarks = (item: Item) =>
  item.marks
    .filter((m) => m.kind !== 'code')
    .map((m) => m.key)
    .sort()
    .join('\n');

/**
 * Each line feed of the text outside code as `soft`, with the blanks around it. One at the block's
 * edge or next to a hard break is a blank: there it would make an empty line.
 */
function softenLineFeeds(items: Item[], soft: string): void {
  items.forEach((item, i) => {
    if (item.node.nodeType !== Node.TEXT_NODE || inCode(item)) return;
    const text = item.node.nodeValue ?? '';
    if (!text.includes('\n')) return;
    const edgeBefore = i === 0 || items[i - 1].node.nodeName === 'BR';
    const edgeAfter = i === items.length - 1 || items[i + 1].node.nodeName === 'BR';
    let out = '';
    let at = 0;
    for (let feed = text.indexOf('\n'); feed !== -1; feed = text.indexOf('\n', at)) {
      let start = feed;
      while (start > at && (text[start - 1] === ' ' || text[start - 1] === '\t')) start -= 1;
      let end = feed + 1;
      while (end < text.length && (text[end] === ' ' || text[end] === '\t' || text[end] === '\n')) end += 1;
      const edge = (start === 0 && edgeBefore) || (end === text.length && edgeAfter);
      // The blanks a line ends with stay, as the reader keeps them; two spaces would be a line
      // break. So do those the next line starts with, but after an empty line.
      const lineEnd = text.slice(start, feed);
      const lead = text.slice(feed + 1, end);
      out += text.slice(at, start) + (edge ? ' ' : (lineEnd.endsWith('  ') ? '' : lineEnd) + soft + (lead.includes('\n') ? '' : lead));
      at = end;
    }
    item.node.nodeValue = out + text.slice(at);
  });
}

/**
 * How far from `start` the runs keep `mark`. Inline code also ends where another mark starts or
 * ends: code is innermost, so formatting over part of it is written around that part.
 */
function spanOf(items: Item[], start: number, end: number, mark: Mark): number {
  const others = mark.kind === 'code' ? otherMarks(items[start]) : '';
  let j = start + 1;
  while (j < end && hasMark(items[j], mark.key) && (mark.kind !== 'code' || otherMarks(items[j]) === others)) j += 1;
  return j - start;
}

function build(doc: Document, items: Item[], start: number, end: number, open: ReadonlySet<string>, code: boolean): Node[] {
  const out: Node[] = [];
  const append = (node: Node) => {
    const last = out[out.length - 1];
    if (node.nodeType === Node.TEXT_NODE && last?.nodeType === Node.TEXT_NODE) last.nodeValue += node.nodeValue ?? '';
    else out.push(node);
  };
  let i = start;
  while (i < end) {
    const item = items[i];
    // Inside inline code only an HTML island over the whole code is left, written around its backticks.
    const pending = item.marks.filter((m) => !open.has(m.key) && (!code || m.kind === 'html'));
    if (pending.length === 0) {
      append(item.node.nodeType === Node.TEXT_NODE ? doc.createTextNode(item.node.nodeValue ?? '') : item.node.cloneNode(true));
      i += 1;
      continue;
    }
    let best = pending[0];
    let bestSpan = spanOf(items, i, end, best);
    for (const mark of pending.slice(1)) {
      const span = spanOf(items, i, end, mark);
      // On a tie inline code goes inside; an HTML island and code keep their order, as before.
      if (span > bestSpan || (span === bestSpan && best.kind === 'code' && mark.kind !== 'html')) {
        best = mark;
        bestSpan = span;
      }
    }
    const wrapper = best.element.cloneNode(false) as Element;
    wrapper.append(...build(doc, items, i, i + bestSpan, new Set([...open, best.key]), code || best.kind === 'code'));
    out.push(wrapper);
    i += bestSpan;
  }
  return out;
}

/**
 * Rebuilds the inline content of a text block, each mark once over the runs it spans. With `soft`,
 * the line feeds of its text outside code become that character. Answers false, and leaves the
 * block as it was, when it holds anything but text, marks, breaks and plain images.
 */
export function normaliseInline(block: Element, soft: string | null): boolean {
  const items = itemsOf(block);
  // Nothing to rebuild in a block without content (which the converter writes as it stands).
  if (!items || items.length === 0) return false;
  if (soft) softenLineFeeds(items, soft);
  if (!items.nested && isBuilt(items)) return true;
  block.replaceChildren(...build(block.ownerDocument, items, 0, items.length, new Set(), false));
  return true;
}

/** Whether the runs already stand as they would be rebuilt: one mark at most each, none split. */
function isBuilt(items: Item[]): boolean {
  return items.every((item, i) => {
    if (item.marks.length > 1) return false;
    const mark = item.marks[0];
    const before = items[i - 1]?.marks[0];
    return !mark || !before || before.key !== mark.key || before.element === mark.element;
  });
}

/** Whether a block holds only text, marks, breaks and plain images. */
export const isPlainBlock = (block: Element): boolean => itemsOf(block) !== null;

/** Whether a node is inline content that normaliseInline can take. */
export function isPlainInline(node: Node): boolean {
  if (node.nodeType === Node.TEXT_NODE || node.nodeType === Node.COMMENT_NODE) return true;
  if (node.nodeType !== Node.ELEMENT_NODE) return false;
  const element = node as Element;
  if (element.nodeName === 'BR' || element.nodeName === 'IMG') return !isKeptImage(element);
  if (DROPPED.has(element.nodeName)) return true;
  if (markOf(element) === undefined) return false;
  for (let child = element.firstChild; child; child = child.nextSibling) if (!isPlainInline(child)) return false;
  return true;
}

// What a reader shows of inline content: text with its marks, outside code a run of white space
// as one blank, which carries no mark and goes at the edges and next to a hard break.

function keyOf(element: Element): string | null {
  const name = element.nodeName;
  if (name === 'EM' || name === 'I') return 'em';
  if (name === 'STRONG' || name === 'B') return 'strong';
  if (name === 'S' || name === 'DEL' || name === 'STRIKE') return 's';
  if (name === 'U' || name === 'SUB' || name === 'SUP') return name;
  if (isStyledInline(element)) return tagsOf(element)[0];
  if (name === 'A' && element.getAttribute('href')) return `a ${cleanUrl(element.getAttribute('href') ?? '')} ${element.getAttribute('title') ?? ''}`;
  return null;
}

/** An address as the reader writes it into a link. */
export function cleanUrl(href: string): string {
  try {
    return encodeURI(href).replace(/%25/g, '%');
  } catch {
    return href;
  }
}

/**
 * The runs of inline content as one comparable text. The first check box is left out when
 * `skipBox` (a task item's own), and the `ignored` character everywhere.
 */
export function inlineSignature(container: Element, skipBox = false, ignored = ''): string {
  const parts: string[] = [];
  let boxSkipped = !skipBox;
  const text = (value: string, marks: string[]) => {
    (ignored ? value.split(ignored).join('') : value).split(/(\s+)/).forEach((piece, i) => {
      if (piece === '') return;
      parts.push(i % 2 === 1 ? ' ' : `t${JSON.stringify([marks.join('|'), piece])}`);
    });
  };
  const visit = (parent: Node, marks: string[]) => {
    for (let child = parent.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) {
        text(child.nodeValue ?? '', marks);
        continue;
      }
      if (child.nodeType !== Node.ELEMENT_NODE) continue;
      const element = child as Element;
      const name = element.nodeName;
      if (name === 'BR') parts.push('br');
      else if (name === 'IMG') {
        if (element.getAttribute('src')) parts.push(`img${JSON.stringify([marks.join('|'), cleanUrl(element.getAttribute('src') ?? ''), element.getAttribute('alt') ?? ''])}`);
      } else if (name === 'INPUT') {
        if (boxSkipped) parts.push('box');
        boxSkipped = true;
      } else if (name === 'CODE') {
        // Formatting over the whole code inside it is written around the backticks.
        const around = [...marks];
        for (let inner: Element = element; inner.childNodes.length === 1 && inner.firstChild instanceof Element; ) {
          inner = inner.firstChild;
          const key = keyOf(inner);
          if (key !== null && !around.includes(key)) around.push(key);
        }
        parts.push(`c${JSON.stringify([around.sort().join('|'), (element.textContent ?? '').replace(/\n/g, ' ')])}`);
      }
      else {
        const key = keyOf(element);
        visit(element, key === null || marks.includes(key) ? marks : [...marks, key].sort());
      }
    }
  };
  visit(container, []);
  // Blanks: one at a time, none at the edges or next to a hard break; text pieces of the same marks join.
  const out: string[] = [];
  for (const part of parts) {
    const last = out[out.length - 1];
    if (part === ' ' && (last === undefined || last === ' ' || last === 'br')) continue;
    if (part === 'br' && last === ' ') out.pop();
    if (part.startsWith('t') && last?.startsWith('t')) {
      const [marksA, textA] = JSON.parse(last.slice(1)) as [string, string];
      const [marksB, textB] = JSON.parse(part.slice(1)) as [string, string];
      if (marksA === marksB) {
        out[out.length - 1] = `t${JSON.stringify([marksA, textA + textB])}`;
        continue;
      }
    }
    out.push(part);
  }
  if (out[out.length - 1] === ' ') out.pop();
  return out.join('\n');
}
