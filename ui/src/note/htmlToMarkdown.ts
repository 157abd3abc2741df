// The editor's HTML back to the note body's Markdown.
import TurndownService from 'turndown';
import { cleanUrl, HTML_ONLY_INLINE, inlineSignature, isKeptImage, isPlainBlock, isPlainInline, isStyledInline, normaliseInline, tagsOf } from './inlineMarks';
import {
  finishInline,
  markText,
  pickPlaceholders,
  settleLeftovers,
  type BlockContext,
  type InlineForm,
} from './inlineMarkdown';
import type { LinkDefinitions } from './lexerAtPosition';
import { EMPTY_LINE_MARKER, markdownParser } from './markdownToHtml';
import { spelledAddress, type NoteForms } from './noteForms';
import { newUuid } from './time';

export interface MarkdownContext {
  /** The note's link reference definitions, as the reader collects them (label lower-cased, white space folded). */
  links?: LinkDefinitions;
  /** The note's own forms for what is written anew; the converter's where none is given. */
  forms?: NoteForms;
}

const MARKER_BLOCK = `\n\n${EMPTY_LINE_MARKER}\n\n`;
const INLINE_PARENTS = /^(?:P|H[1-6]|A|B|STRONG|I|EM|SPAN|MARK|CODE|U|S|DEL|STRIKE|SUB|SUP)$/;
const HEADINGS = ['h1', 'h2', 'h3', 'h4', 'h5', 'h6'];

// Elements the converter writes as blocks of their own.
const BLOCKS_IN_LINK = 'address, article, aside, blockquote, details, div, dl, figure, footer, h1, h2, h3, h4, h5, h6, header, hr, ol, p, pre, section, table, ul';
// The converter's own block elements.
const BLOCK_ELEMENTS = new Set(
  `ADDRESS ARTICLE ASIDE AUDIO BLOCKQUOTE BODY CANVAS CENTER DD DIR DIV DL DT FIELDSET FIGCAPTION FIGURE FOOTER FORM FRAMESET
  H1 H2 H3 H4 H5 H6 HEADER HGROUP HR HTML ISINDEX LI MAIN MENU NAV NOFRAMES NOSCRIPT OL OUTPUT P PRE SECTION TABLE TBODY TD
  TFOOT TH THEAD TR UL`.split(/\s+/),
);
// Blocks whose loose text is written as a paragraph of its own.
const TEXT_HOLDERS = new Set('ADDRESS ARTICLE ASIDE BLOCKQUOTE CENTER DD DIV DT FIELDSET FIGCAPTION FIGURE FOOTER HEADER LI MAIN NAV SECTION'.split(' '));

const breakMarkdown = (br: Node) => (br.previousSibling === null || br.previousSibling.nodeName === 'BR' ? '\n\n' : '  \n');

const isBlankText = (node: Node) => node.nodeType === Node.TEXT_NODE && (node.nodeValue ?? '').trim() === '';

/** Whether only blank text stands between `node` and the edge of its block on that side. */
function atBlockEdge(node: Node, side: 'previousSibling' | 'nextSibling'): boolean {
  for (let at: Node | null = node; at && !BLOCK_ELEMENTS.has(at.nodeName) && at.nodeName !== ROOT_NAME; at = at.parentNode) {
    for (let other = at[side]; other; other = other[side]) if (!isBlankText(other)) return false;
  }
  return true;
}

/**
 * A line break in text: a break at a block's start or end, or right after another, has no form in
 * Markdown (blanks there are dropped, a line of blanks ends the block), so the tag keeps it.
 */
const lineBreakMarkdown = (br: Node) =>
  atBlockEdge(br, 'previousSibling') || atBlockEdge(br, 'nextSibling') || br.previousSibling?.nodeName === 'BR' ? '<br>' : '  \n';

/** The text of inline code, a line break in it written as the converter writes one. */
function codeText(node: Node): string {
  let text = '';
  for (const child of node.childNodes) {
    if (child.nodeType === Node.TEXT_NODE) text += child.nodeValue ?? '';
    else if (child.nodeName === 'BR') text += breakMarkdown(child);
    else text += codeText(child);
  }
  return text;
}

/** The text of a code block, a line break in it a line feed. */
function preText(node: Node): string {
  let text = '';
  for (const child of node.childNodes) {
    if (child.nodeType === Node.TEXT_NODE) text += child.nodeValue ?? '';
    else if (child.nodeName === 'BR') text += '\n';
    else text += preText(child);
  }
  return text;
}

interface Conversion extends BlockContext {
  forms: NoteForms;
  /** Raw style and script elements of the HTML being converted, each behind a stand-in element. */
  held: { id: string; blocks: string[] } | null;
}

let conversion: Conversion | null = null;
const current = (): Conversion => {
  if (!conversion) throw new Error('no conversion under way');
  return conversion;
};

const HELD_TAG = 'vardik-held';
const RAW_ELEMENT = /<(?:style|script)\b/i;

// The converter folds the white space of every text it reads, a style sheet's too: the elements
// are taken out whole before it runs and written back as they were.
function holdRawElements(root: Element, html: string): void {
  if (!RAW_ELEMENT.test(html)) return;
  const raw = [...root.querySelectorAll('style, script')];
  if (raw.length === 0) return;
  const held = { id: newUuid(), blocks: [] as string[] };
  current().held = held;
  for (const element of raw) {
    const stand = root.ownerDocument.createElement(HELD_TAG);
    stand.setAttribute('data-held', `${held.id}:${held.blocks.length}`);
    stand.textContent = '.';
    held.blocks.push(element.outerHTML);
    element.replaceWith(stand);
  }
}

function heldBlock(node: Element): string | undefined {
  const [id, index] = (node.getAttribute('data-held') ?? '').split(':');
  const held = conversion?.held;
  return held && id === held.id ? held.blocks[Number(index)] : undefined;
}

const isLinkAroundBlock = (node: Node): boolean =>
  node.nodeName === 'A' &&
  (node as Element).hasAttribute('href') &&
  (node as Element).firstElementChild !== null &&
  ([...(node as Element).querySelectorAll('img')].some(isKeptImage) || (node as Element).querySelector(BLOCKS_IN_LINK) !== null);

/** Elements written as HTML, content and all: nothing inside them is prepared. */
const isWrittenAsHtml = (node: Element) =>
  node.nodeName === 'TABLE' ||
  node.nodeName === HELD_TAG.toUpperCase() ||
  HTML_ONLY_INLINE.includes(node.nodeName) ||
  isStyledInline(node) ||
  isLinkAroundBlock(node);

/** The elements to prepare, in order: none inside what is written as HTML or inside a code block. */
function elementsToPrepare(root: Element): Element[] {
  const found: Element[] = [];
  // By sibling: indexing a long live list of children costs the square of its length.
  const visit = (parent: Element) => {
    for (let child = parent.firstElementChild; child; child = child.nextElementSibling) {
      if (isWrittenAsHtml(child)) continue;
      found.push(child);
      if (child.nodeName !== 'PRE') visit(child);
    }
  };
  visit(root);
  return found;
}

// A code block is the text of its pre, with or without a code element, whatever formatting is in it.
function codeBlockOfText(pre: Element): void {
  const first = pre.firstChild;
  if (first?.nodeName === 'CODE' && pre.childNodes.length === 1 && [...first.childNodes].every((c) => c.nodeType === Node.TEXT_NODE)) return;
  const code = first?.nodeName === 'CODE' ? (first.cloneNode(false) as Element) : pre.ownerDocument.createElement('code');
  code.textContent = preText(pre);
  pre.replaceChildren(code);
}

const hasText = (node: Node) =>
  (node.nodeType === Node.TEXT_NODE || node.nodeType === Node.ELEMENT_NODE) &&
  (/\S/.test(node.textContent ?? '') || node.nodeName === 'IMG' || (node as Element).querySelector?.('img') != null);

// Loose text beside blocks (a tight list item's, a quote's from raw HTML) as a paragraph, so that
// it is written as paragraphs are.
function wrapLooseText(holder: Element): void {
  let run: ChildNode[] = [];
  const flush = () => {
    if (run.length > 0 && run.some(hasText) && run.every(isPlainInline)) {
      const paragraph = holder.ownerDocument.createElement('p');
      run[0].before(paragraph);
      paragraph.append(...run);
    }
    run = [];
  };
  for (let child = holder.firstChild; child; ) {
    const next = child.nextSibling;
    if (child.nodeType === Node.ELEMENT_NODE && BLOCK_ELEMENTS.has(child.nodeName)) flush();
    else run.push(child);
    child = next;
  }
  flush();
}

const ROOT_NAME = 'X-TURNDOWN';

/** The HTML as the element the converter reads, its text blocks made ready to be written. */
function prepare(html: string): Element {
  // Parsed as the converter parses a text, without the end tag that an unclosed style would take in.
  const doc = new DOMParser().parseFromString(`<x-turndown id="turndown-root">${html}`, 'text/html');
  const root = doc.getElementById('turndown-root') as Element;
  holdRawElements(root, html);
  const elements = elementsToPrepare(root);
  for (const element of elements) {
    if (element.nodeName === 'PRE') codeBlockOfText(element);
    else if (TEXT_HOLDERS.has(element.nodeName)) wrapLooseText(element);
  }
  wrapLooseText(root);
  const { soft, codeEdge } = current().placeholders;
  for (const element of elementsToPrepare(root)) {
    if (element.nodeName === 'P') normaliseInline(element, soft);
    else if (/^H[1-6]$/.test(element.nodeName)) normaliseInline(element, null);
  }
  keepBlankRuns(root, current().placeholders.blank);
  // Inside HTML written as it stands too: the character is taken out of everything written.
  for (const element of root.querySelectorAll('code')) {
    if (element.parentElement?.nodeName === 'PRE') continue;
    const text = element.textContent ?? '';
    if (/\s/.test(text[0] ?? '')) element.before(codeEdge);
    if (/\s/.test(text[text.length - 1] ?? '')) element.after(codeEdge);
  }
  return root;
}

// How the converter holds a soft line end while it works.
const SOFT_LINE_END = /[\u2028\u2029\v\f]/;

/**
 * Runs of blanks between two characters of a text block, outside code blocks, kept through the
 * converter's folding: also a run across the edge of a mark or link, whose blank inside the mark
 * the converter moves out of it.
 */
function keepBlankRuns(root: Element, blank: string): void {
  if (!(root.textContent ?? '').includes('  ')) return;
  const kept = new Map<Text, number[]>();
  // The blanks since the last character, while that character was no white space.
  let run: [Text, number][] = [];
  let open = false;
  const reset = () => {
    run = [];
    open = false;
  };
  // A character closes the run: each of its blanks but one is kept. The one left to the
  // converter is the blank at the inner edge of a mark, which it moves out of the mark; a run
  // with more than one there is left to its folding.
  const character = () => {
    const edges = run.length > 1 ? run.filter(([node, at]) => atMarkEdge(node, at, root)) : [];
    const left = edges.length <= 1 ? (edges[0] ?? run[0]) : null;
    for (const blank of left ? run : []) {
      if (blank === left) continue;
      const marked = kept.get(blank[0]);
      if (marked) marked.push(blank[1]);
      else kept.set(blank[0], [blank[1]]);
    }
    run = [];
    open = true;
  };
  const visit = (parent: Node) => {
    for (let child = parent.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) {
        const text = child as Text;
        const value = text.nodeValue ?? '';
        for (let i = 0; i < value.length; i += 1) {
          const c = value[i];
          if (c === ' ') {
            if (open) run.push([text, i]);
          } else if (SOFT_LINE_END.test(c)) {
            // The blanks a wrapped line starts with are kept too; those before its end are not.
            reset();
            open = true;
          } else if (/\s/.test(c)) reset();
          else character();
        }
      } else if (child.nodeName === 'CODE') {
        // Inline code stands as text, with the blanks at its edges as they are.
        character();
        reset();
        visit(child);
        character();
      } else if (child.nodeType === Node.ELEMENT_NODE) {
        const inline = !BLOCK_ELEMENTS.has(child.nodeName) && child.nodeName !== 'BR' && child.nodeName !== 'IMG';
        if (!inline) reset();
        if (child.nodeName !== 'PRE') visit(child);
        if (!inline) reset();
      }
    }
  };
  visit(root);
  for (const [node, at] of kept) {
    const value = (node.nodeValue ?? '').split('');
    for (const i of at) value[i] = blank;
    node.nodeValue = value.join('');
  }
}

/** Whether the blank at `at` in `text` has only blanks between it and an edge of a mark or link it stands in. */
function atMarkEdge(text: Text, at: number, root: Element): boolean {
  for (let element = text.parentElement; element && element !== root && !BLOCK_ELEMENTS.has(element.nodeName); element = element.parentElement) {
    let before = '';
    let after = '';
    let seen = false;
    const walker = element.ownerDocument.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const value = node.nodeValue ?? '';
      if (node === text) {
        before += value.slice(0, at);
        after += value.slice(at + 1);
        seen = true;
      } else if (seen) after += value;
      else before += value;
    }
    if (before.trim() === '' || after.trim() === '') return true;
  }
  return false;
}

function isEmptyParagraph(node: HTMLElement): boolean {
  if (node.nodeName !== 'P') return false;
  if ((node.textContent ?? '').replace(/\u00a0/g, '').trim() !== '') return false;
  if (node.querySelector('img, table, pre, ul, ol, blockquote')) return false;
  return [...node.childNodes].every((c) => c.nodeType === Node.TEXT_NODE || c.nodeName === 'BR');
}

const isWhiteText = (node: ChildNode) => node.nodeType === Node.TEXT_NODE && (node.textContent ?? '').trim() === '';
const isList = (node: ChildNode) => node.nodeName === 'UL' || node.nodeName === 'OL';
/** A list in an item, or at the top of nodes that stand in one. */
const isInItem = (node: ChildNode) => node.parentElement?.nodeName === 'LI' || (node.parentElement?.nodeName === ROOT_NAME && Boolean(current().forms.inItem));

/** The one paragraph of a list item (nested lists aside) is written as the item's line. */
function isListItemLine(node: HTMLElement): boolean {
  const item = node.parentElement;
  if (node.nodeName !== 'P' || item?.nodeName !== 'LI') return false;
  return [...item.childNodes].every((c) => c === node || isWhiteText(c) || isList(c)) && item.firstElementChild === node;
}

function listItemPrefix(item: HTMLElement): string {
  const list = item.parentElement;
  const { forms } = current();
  if (list?.nodeName !== 'OL') return forms.bullet ?? '-   ';
  const start = list.getAttribute('start');
  const index = [...list.children].indexOf(item);
  return `${start ? Number(start) + index : index + 1}${forms.ordered ?? '.  '}`;
}

const firstBlockOf = (element: Element) => [...element.children].find((c) => c.nodeName !== 'LABEL');

/** Where a text block stands: the first block of a list item is written on the item's line. */
function formOf(node: HTMLElement): InlineForm {
  if (/^H[1-6]$/.test(node.nodeName)) {
    const level = Number(node.nodeName[1]);
    return { kind: 'heading', level, prefix: `${'#'.repeat(level)} `, indent: '' };
  }
  let block: Element = node;
  const holder = block.parentElement;
  // A task item of the editor holds its blocks in a div after its check box.
  if (holder?.nodeName === 'DIV' && holder.parentElement?.getAttribute('data-type') === 'taskItem' && firstBlockOf(holder) === block) block = holder;
  const item = block.parentElement;
  if (item?.nodeName === 'LI' && firstBlockOf(item) === block) {
    if (item.getAttribute('data-type') === 'taskItem') return { kind: 'task', prefix: '- [ ] ', indent: '  ' };
    const prefix = listItemPrefix(item);
    return { kind: 'item', prefix, indent: ' '.repeat(prefix.length) };
  }
  return { kind: 'paragraph', prefix: '', indent: '', topLevel: node.parentElement?.nodeName === ROOT_NAME };
}

/** A text block's Markdown, checked against the reader. */
function finishBlock(content: string, node: HTMLElement): string {
  const expected = () => (isPlainBlock(node) ? inlineSignature(node, false, current().placeholders.codeEdge) : null);
  return finishInline(content, formOf(node), expected, current());
}

// A fenced code block as this converter writes it, at any indentation (a nested item's).
const FENCED_BLOCK = /^( *)(`{3,})[^\n]*\n[\s\S]*?\n\1\2$/gm;

/**
 * A task item's lines after its first, indented by two; runs of line feeds become one, except
 * inside code blocks, whose lines are kept (an empty line of a command is part of it).
 */
function taskItemBody(content: string): string {
  let out = '';
  let last = 0;
  for (const block of content.matchAll(FENCED_BLOCK)) {
    out += content.slice(last, block.index).replace(/\n+/g, '\n  ');
    out += block[0].replace(/\n(?=[^\n])/g, '\n  ');
    last = block.index + block[0].length;
  }
  return out + content.slice(last).replace(/\n+/g, '\n  ');
}

const ASCII_PUNCTUATION_AFTER = /\\(?=[!-/:-@[-`{-~])/g;

/**
 * A link's address as written: plain where it can be, parentheses escaped only when they do not
 * pair, in angle brackets when it holds blanks or starts with one.
 */
export function linkDestination(href: string): string {
  // As a browser reads an address: without tabs and line ends, nor controls and blanks at its ends.
  let address = href.replace(/[\t\n\r]/g, '');
  let start = 0;
  let end = address.length;
  while (start < end && address.charCodeAt(start) <= 0x20) start += 1;
  while (end > start && address.charCodeAt(end - 1) <= 0x20) end -= 1;
  address = address.slice(start, end);
  if (/[\x00-\x20\x7f]/.test(address) || address.startsWith('<')) {
    return `<${address.replace(ASCII_PUNCTUATION_AFTER, '\\\\').replace(/[<>]/g, '\\$&')}>`;
  }
  const plain = address.replace(ASCII_PUNCTUATION_AFTER, '\\\\');
  let depth = 0;
  for (const c of address) {
    if (c === '(') depth += 1;
    else if (c === ')' && (depth -= 1) < 0) break;
  }
  return depth === 0 ? plain : plain.replace(/[()]/g, '\\$&');
}

const linkTitle = (title: string) => title.replace(ASCII_PUNCTUATION_AFTER, '\\\\').replace(/"/g, '\\"');
const cleanAttribute = (attribute: string | null) => (attribute ? attribute.replace(/(\n+\s*)+/g, '\n') : '');

/** Whether `<text>` reads back as this very link: a link whose text is its own address. */
function isAutolink(link: Element, href: string): boolean {
  const text = link.textContent ?? '';
  if (link.childNodes.length !== 1 || link.firstChild?.nodeType !== Node.TEXT_NODE || link.hasAttribute('title')) return false;
  if (href !== text && href !== `mailto:${text}`) return false;
  if (!/^[^\s<>]+$/.test(text)) return false;
  const html = markdownParser.parseInline(`<${text}>`) as string;
  const body = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;
  const read = body.firstElementChild;
  return body.childNodes.length === 1 && read?.nodeName === 'A' && read.getAttribute('href') === cleanUrl(href) && read.textContent === text;
}

function inlineLink(content: string, link: Element): string {
  const href = link.getAttribute('href') ?? '';
  const title = cleanAttribute(link.getAttribute('title'));
  // The reader takes no code span of two or more backticks into a link's text: then the link is
  // written as its element.
  if (content.includes('``')) {
    const element = link.ownerDocument.createElement('a');
    element.setAttribute('href', href);
    if (title) element.setAttribute('title', title);
    const [start, end] = tagsOf(element);
    return start + content + end;
  }
  return `[${content}](${linkDestination(spelledAddress(href, current().forms.source))}${title ? ` "${linkTitle(title)}"` : ''})`;
}

/** An element written as HTML, with markers in its text: the reader reads Markdown between tags. */
function htmlWithMarkedText(element: Node): string {
  const copy = element.cloneNode(true) as Element;
  const walker = copy.ownerDocument.createTreeWalker(copy, NodeFilter.SHOW_TEXT);
  const { placeholders } = current();
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    // A line feed in code would be a line of the paragraph, two of them its end.
    const value = text.parentElement?.closest('code') ? (text.nodeValue ?? '').replace(/\n/g, ' ') : (text.nodeValue ?? '');
    text.nodeValue = markText(value, placeholders, true);
  }
  return copy.outerHTML;
}

const isCodeBlock = (node: Node) => node.nodeName === 'PRE' && node.firstChild?.nodeName === 'CODE';

/**
 * A code block in the converter's own form, with a fence longer than any fence-like line of the
 * code, also one indented by up to three blanks (which would close a shorter fence too).
 */
function fencedCode(pre: HTMLElement): string {
  const code = pre.firstChild as HTMLElement;
  const language = /language-(\S+)/.exec(code.getAttribute('class') ?? '')?.[1] ?? '';
  const text = code.textContent ?? '';
  const longest = Math.max(2, ...[...text.matchAll(/^ {0,3}(`{3,})/gm)].map((m) => m[1].length));
  const fence = '`'.repeat(longest + 1);
  // A line feed the code ends with is an empty last line of the user's: the reader ends code with
  // one of its own. Empty code has no line between its fences.
  return `\n\n${fence}${language}\n${text === '' ? '' : `${text}\n`}${fence}\n\n`;
}

/** The converter's own form of a list item, without indenting empty lines: no line of blanks only. */
function listItemMarkdown(content: string, item: HTMLElement): string {
  const prefix = listItemPrefix(item);
  const body = content.replace(/^\n+/, '').replace(/\n+$/, '\n');
  return prefix + body.replace(/\n(?=[^\n])/g, `\n${' '.repeat(prefix.length)}`) + (item.nextSibling ? '\n' : '');
}

/**
 * A list, an item or a quote that holds no text is blank to the converter, which would drop it:
 * its empty paragraphs are written as empty lines in it, as the converter writes such blocks.
 */
function emptyBlocksMarkdown(node: HTMLElement): string {
  // Each marker on lines of its own: the reader takes what follows a marker up to a blank line in.
  const inner = [...node.children].map((child) => (child.nodeName === 'P' ? MARKER_BLOCK : emptyBlocksMarkdown(child as HTMLElement)));
  const content = inner.join('').replace(/\n{3,}/g, '\n\n');
  if (node.nodeName === 'LI') return listItemMarkdown(content, node);
  if (node.nodeName === 'BLOCKQUOTE') return `\n\n${content.replace(/^\n+|\n+$/g, '').replace(/^/gm, '> ')}\n\n`;
  if (!isList(node)) return content;
  return node.parentElement?.nodeName === 'LI' && node.parentElement.lastElementChild === node ? `\n${content}` : `\n\n${content}\n\n`;
}

function createConverter(): TurndownService {
  const service = new TurndownService({
    headingStyle: 'atx',
    bulletListMarker: '-',
    codeBlockStyle: 'fenced',
    fence: '```',
    emDelimiter: '*',
    strongDelimiter: '**',
    // Inline code is a command: its blanks are kept as written.
    preformattedCode: true,
    // Blank elements skip every added rule, so the empty paragraph is caught here too.
    blankReplacement: (_content, node) => {
      if (isEmptyParagraph(node as HTMLElement)) return MARKER_BLOCK;
      if (isList(node) || node.nodeName === 'LI' || node.nodeName === 'BLOCKQUOTE') return emptyBlocksMarkdown(node as HTMLElement);
      // An emptied heading is still a heading in the editor.
      if (/^H[1-6]$/.test(node.nodeName)) return `\n\n${'#'.repeat(Number(node.nodeName[1]))}\n\n`;
      // Code of blanks only, or none, is still a code block of the user's.
      if (isCodeBlock(node)) return fencedCode(node as HTMLElement);
      // Inline code of blanks only is still a command's text.
      if (node.nodeName === 'CODE' && node.parentNode?.nodeName !== 'PRE' && node.textContent) return inlineCodeMarkdown(node);
      return (node as { isBlock?: boolean }).isBlock ? '\n\n' : '';
    },
  });

  // The converter's own inline-code rule (which code is inline; backticks, more where the text has
  // some), given the code's text in place of its converted content.
  const inlineCode = (service.options as { rules: Record<string, TurndownService.Rule> }).rules.code;
  const placeholders = () => current().placeholders;

  const rules: [string, TurndownService.Rule][] = [
    ['emptyParagraph', { filter: (node) => isEmptyParagraph(node), replacement: () => MARKER_BLOCK }],
    ['tableHtml', { filter: 'table', replacement: (_c, node) => `\n\n${(node as HTMLElement).outerHTML}\n\n` }],
    [
      'taskItem',
      {
        filter: (node) => node.nodeName === 'LI' && node.getAttribute('data-type') === 'taskItem',
        replacement: (content, node) => {
          const box = (node as HTMLElement).getAttribute('data-checked') === 'true' ? '[x]' : '[ ]';
          return `- ${box} ${taskItemBody(content.trim())}\n`;
        },
      },
    ],
    [
      'preservedImage',
      {
        filter: 'img',
        replacement: (_c, node) => {
          const img = node as HTMLElement;
          if (isKeptImage(img)) return `\n\n${img.outerHTML}\n\n`;
          const src = img.getAttribute('src') ?? '';
          return src ? `![${markText(img.getAttribute('alt') ?? '', placeholders(), false)}](${linkDestination(spelledAddress(src, current().forms.source))})` : '';
        },
      },
    ],
    ['htmlOnlyInline', { filter: (node) => HTML_ONLY_INLINE.includes(node.nodeName), replacement: (_c, node) => htmlWithMarkedText(node) }],
    ['styledInline', { filter: (node) => isStyledInline(node), replacement: (_c, node) => htmlWithMarkedText(node) }],
    [
      // A link around an image kept as HTML, or around any other block, is kept as HTML with it:
      // written as Markdown, it would put the block between the link's brackets.
      'linkAroundBlock',
      { filter: (node) => isLinkAroundBlock(node), replacement: (_c, node) => (node as HTMLElement).outerHTML },
    ],
    [
      // A link whose text is its address is written as that address in angle brackets.
      'link',
      {
        filter: (node) => node.nodeName === 'A' && Boolean(node.getAttribute('href')),
        replacement: (content, node) => {
          const href = (node as HTMLElement).getAttribute('href') ?? '';
          return isAutolink(node as HTMLElement, href) ? `<${node.textContent}>` : inlineLink(content, node as HTMLElement);
        },
      },
    ],
    // Delimiters are chosen per text block, where their neighbours are known.
    [
      'emphasis',
      {
        filter: ['em', 'i'],
        replacement: (content) => (content.trim() ? placeholders().emOpen + content + placeholders().emClose : ''),
      },
    ],
    [
      'strong',
      {
        filter: ['strong', 'b'],
        replacement: (content) => (content.trim() ? placeholders().strongOpen + content + placeholders().strongClose : ''),
      },
    ],
    [
      'rawElement',
      {
        filter: (node) => node.nodeName === HELD_TAG.toUpperCase() && heldBlock(node) !== undefined,
        replacement: (_c, node) => {
          const block = heldBlock(node) ?? '';
          return INLINE_PARENTS.test(node.parentNode?.nodeName ?? '') ? block : `\n\n${block}\n\n`;
        },
      },
    ],
    [
      // The Markdown of inline code is its text: formatting inside it has no Markdown form within
      // backticks. Marks around the whole text are written around the backticks.
      'inlineCode',
      { filter: inlineCode.filter, replacement: (_c, node) => inlineCodeMarkdown(node) },
    ],
    ['fencedCodeBlock', { filter: (node) => isCodeBlock(node), replacement: (_c, node) => fencedCode(node as HTMLElement) }],
    ['listItemLine', { filter: (node) => isListItemLine(node), replacement: (content, node) => finishBlock(content, node as HTMLElement) }],
    ['paragraph', { filter: 'p', replacement: (content, node) => `\n\n${finishBlock(content, node as HTMLElement)}\n\n` }],
    [
      'heading',
      {
        filter: HEADINGS as TurndownService.Filter,
        replacement: (content, node) => `\n\n${'#'.repeat(Number(node.nodeName[1]))} ${finishBlock(content, node as HTMLElement)}\n\n`,
      },
    ],
    [
      'nestedList',
      {
        // A list inside an item stands as far in as the note puts one there.
        filter: (node) => isList(node) && Boolean(current().forms.nestedLead) && isInItem(node),
        replacement: (content, node) => {
          const led = content.replace(/^(?=[^\n])/gm, current().forms.nestedLead!);
          const item = node.parentElement;
          return item?.nodeName === 'LI' && item.lastElementChild === node ? `\n${led}` : `\n\n${led}\n\n`;
        },
      },
    ],
    [
      'listItem',
      { filter: 'li', replacement: (content, node) => listItemMarkdown(content, node as HTMLElement) },
    ],
    [
      'lineBreak',
      {
        filter: 'br',
        replacement: (_c, node) => lineBreakMarkdown(node),
      },
    ],
  ];
  function inlineCodeMarkdown(node: Node): string {
    const around: Element[] = [];
    let inner: Element = node as Element;
    while (inner.childNodes.length === 1 && inner.firstChild instanceof Element) {
      inner = inner.firstChild;
      around.push(inner);
    }
    let out = inlineCode.replacement?.(codeText(inner), inner as HTMLElement, service.options) ?? '';
    for (const element of around.reverse()) out = markAround(out, element);
    return out;
  }

  // Each added rule goes in front of the earlier ones: add in reverse to keep this order.
  for (const [name, rule] of [...rules].reverse()) service.addRule(name, rule);

  /** `markdown` inside the formatting of `element`, as the converter writes that element. */
  function markAround(markdown: string, element: Element): string {
    if (HTML_ONLY_INLINE.includes(element.nodeName) || isStyledInline(element)) {
      const [start, end] = tagsOf(element);
      return start + markdown + end;
    }
    if (element.nodeName === 'A' && element.getAttribute('href')) return inlineLink(markdown, element);
    const rules = (service as unknown as { rules: { forNode(node: Node): TurndownService.Rule } }).rules;
    const rule = rules.forNode(element);
    return rule.replacement?.(markdown, element as HTMLElement, service.options) ?? markdown;
  }
  service.escape = (text) => markText(text, current().placeholders, false);
  return service;
}

const converter = createConverter();

// What the reader may be given per conversion: enough for a block's checks many times over,
// growing with the size of what is converted. Past it, the remaining backslashes stay.
const BUDGET_BASE = 100_000;
const BUDGET_PER_CHARACTER = 2;

/**
 * The Markdown of editor HTML: a whole body, or one block or list item's content of a note whose
 * other blocks are kept as they are (their reference definitions in `context`).
 */
export function editorHtmlToMarkdown(html: string, context: MarkdownContext = {}): string {
  const links: LinkDefinitions = Object.create(null) as LinkDefinitions;
  Object.assign(links, context.links);
  const placeholders = pickPlaceholders(html);
  conversion = { placeholders, links, forms: context.forms ?? {}, budget: { left: BUDGET_BASE + BUDGET_PER_CHARACTER * html.length }, held: null };
  try {
    if (html === '') return '';
    return settleLeftovers(converter.turndown(prepare(html) as HTMLElement), placeholders).replace(/\s+$/, '');
  } finally {
    conversion = null;
  }
}
