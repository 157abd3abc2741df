// The editor's HTML back to the note body's Markdown.
import TurndownService from 'turndown';
import { EMPTY_LINE_MARKER } from './markdownToHtml';
import { escapeMarkupInText } from './tagLikeText';
import { newUuid } from './time';

const MARKER_BLOCK = `\n\n${EMPTY_LINE_MARKER}\n\n`;
const IMAGE_HTML_ATTRIBUTES = ['data-width-percent', 'data-align', 'style', 'width', 'height'];
const HTML_ONLY_INLINE = ['U', 'SUB', 'SUP', 'S', 'DEL', 'STRIKE'];
const INLINE_PARENTS = /^(?:P|H[1-6]|A|B|STRONG|I|EM|SPAN|MARK|CODE|U|S|DEL|STRIKE|SUB|SUP)$/;

// Elements the converter writes as blocks of their own.
const BLOCKS_IN_LINK = 'address, article, aside, blockquote, details, div, dl, figure, footer, h1, h2, h3, h4, h5, h6, header, hr, ol, p, pre, section, table, ul';
const isKeptImage = (img: Element) => IMAGE_HTML_ATTRIBUTES.some((a) => img.hasAttribute(a));

function isStyledInline(node: Element): boolean {
  return (node.nodeName === 'SPAN' || node.nodeName === 'MARK') && ['style', 'data-font-size', 'data-color'].some((a) => node.hasAttribute(a));
}

const breakMarkdown = (br: Node) => (br.previousSibling === null || br.previousSibling.nodeName === 'BR' ? '\n\n' : '  \n');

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

/** An element's start and end tags as written, without its content. */
function tagsOf(element: Element): [string, string] {
  const shell = (element.cloneNode(false) as Element).outerHTML;
  const end = `</${element.localName}>`;
  return [shell.slice(0, shell.length - end.length), end];
}

/** Raw style and script elements of the HTML being converted, each behind a stand-in element. */
let held: { id: string; blocks: string[] } | null = null;
const HELD_TAG = 'vardik-held';
const RAW_ELEMENT = /<(?:style|script)\b/i;

// The converter folds the white space of every text it reads, a style sheet's too: the elements
// are taken out whole before it runs and written back as they were.
function holdRawElements(html: string): string {
  if (!RAW_ELEMENT.test(html)) return html;
  const body = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;
  const raw = [...body.querySelectorAll('style, script')];
  if (raw.length === 0) return html;
  held = { id: newUuid(), blocks: [] };
  for (const element of raw) {
    const stand = body.ownerDocument.createElement(HELD_TAG);
    stand.setAttribute('data-held', `${held.id}:${held.blocks.length}`);
    stand.textContent = '.';
    held.blocks.push(element.outerHTML);
    element.replaceWith(stand);
  }
  return body.innerHTML;
}

function heldBlock(node: Element): string | undefined {
  const [id, index] = (node.getAttribute('data-held') ?? '').split(':');
  return held && id === held.id ? held.blocks[Number(index)] : undefined;
}

function isEmptyParagraph(node: HTMLElement): boolean {
  if (node.nodeName !== 'P') return false;
  if (node.querySelector('img, table, pre, ul, ol, blockquote')) return false;
  if ((node.textContent ?? '').replace(/\u00a0/g, '').trim() !== '') return false;
  return [...node.childNodes].every((c) => c.nodeType === Node.TEXT_NODE || c.nodeName === 'BR');
}

const isWhiteText = (node: ChildNode) => node.nodeType === Node.TEXT_NODE && (node.textContent ?? '').trim() === '';
const isList = (node: ChildNode) => node.nodeName === 'UL' || node.nodeName === 'OL';

/** The one paragraph of a list item (nested lists aside) is written as the item's line. */
function isListItemLine(node: HTMLElement): boolean {
  const item = node.parentElement;
  if (node.nodeName !== 'P' || item?.nodeName !== 'LI') return false;
  return [...item.childNodes].every((c) => c === node || isWhiteText(c) || isList(c)) && item.firstElementChild === node;
}

function listItemPrefix(item: HTMLElement): string {
  const list = item.parentElement;
  if (list?.nodeName !== 'OL') return '-   ';
  const start = list.getAttribute('start');
  const index = [...list.children].indexOf(item);
  return `${start ? Number(start) + index : index + 1}.  `;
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
      // Inline code of blanks only is still a command's text.
      if (node.nodeName === 'CODE' && node.parentNode?.nodeName !== 'PRE' && node.textContent) {
        return `\`${node.textContent.replace(/\r?\n|\r/g, ' ')}\``;
      }
      return (node as { isBlock?: boolean }).isBlock ? '\n\n' : '';
    },
  });

  // The converter's own inline-code rule (which code is inline; backticks, more where the text has
  // some), given the code's text in place of its converted content.
  const inlineCode = (service.options as { rules: Record<string, TurndownService.Rule> }).rules.code;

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
          return src ? `![${img.getAttribute('alt') ?? ''}](${src})` : '';
        },
      },
    ],
    [
      'htmlOnlyInline',
      {
        filter: (node) => HTML_ONLY_INLINE.includes(node.nodeName),
        replacement: (_c, node) => (node as HTMLElement).outerHTML,
      },
    ],
    [
      'styledInline',
      {
        filter: (node) => isStyledInline(node),
        replacement: (_c, node) => (node as HTMLElement).outerHTML,
      },
    ],
    [
      // A link around an image kept as HTML, or around any other block, is kept as HTML with it:
      // written as Markdown, it would put the block between the link's brackets.
      'linkAroundBlock',
      {
        filter: (node) =>
          node.nodeName === 'A' &&
          node.hasAttribute('href') &&
          ([...node.querySelectorAll('img')].some(isKeptImage) || node.querySelector(BLOCKS_IN_LINK) !== null),
        replacement: (_c, node) => (node as HTMLElement).outerHTML,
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
      {
        filter: inlineCode.filter,
        replacement: (_c, node) => {
          const around: Element[] = [];
          let inner: Element = node as Element;
          while (inner.childNodes.length === 1 && inner.firstChild instanceof Element) {
            inner = inner.firstChild;
            around.push(inner);
          }
          let out = inlineCode.replacement?.(codeText(inner), inner as HTMLElement, service.options) ?? '';
          for (const element of around.reverse()) out = markAround(out, element);
          return out;
        },
      },
    ],
    [
      'fencedCodeBlock',
      {
        filter: (node) => node.nodeName === 'PRE' && node.firstChild?.nodeName === 'CODE',
        // The converter's own form, with a fence longer than any fence-like line of the code,
        // also one indented by up to three blanks (which would close a shorter fence too).
        replacement: (_c, node) => {
          const code = node.firstChild as HTMLElement;
          const language = /language-(\S+)/.exec(code.getAttribute('class') ?? '')?.[1] ?? '';
          const text = code.textContent ?? '';
          const longest = Math.max(2, ...[...text.matchAll(/^ {0,3}(`{3,})/gm)].map((m) => m[1].length));
          const fence = '`'.repeat(longest + 1);
          return `\n\n${fence}${language}\n${text.replace(/\n$/, '')}\n${fence}\n\n`;
        },
      },
    ],
    ['listItemLine', { filter: (node) => isListItemLine(node), replacement: (content) => content }],
    [
      'listItem',
      {
        filter: 'li',
        // The converter's own form, without indenting empty lines: no line of blanks only.
        replacement: (content, node) => {
          const prefix = listItemPrefix(node as HTMLElement);
          const body = content.replace(/^\n+/, '').replace(/\n+$/, '\n');
          return prefix + body.replace(/\n(?=[^\n])/g, `\n${' '.repeat(prefix.length)}`) + (node.nextSibling ? '\n' : '');
        },
      },
    ],
    [
      'lineBreak',
      {
        filter: 'br',
        // A break that starts a line would leave a line of blanks only, read as a paragraph's end:
        // written as that end.
        replacement: (_c, node) => breakMarkdown(node),
      },
    ],
  ];
  // Each added rule goes in front of the earlier ones: add in reverse to keep this order.
  for (const [name, rule] of [...rules].reverse()) service.addRule(name, rule);

  /** `markdown` inside the formatting of `element`, as the converter writes that element. */
  function markAround(markdown: string, element: Element): string {
    if (HTML_ONLY_INLINE.includes(element.nodeName) || isStyledInline(element)) {
      const [start, end] = tagsOf(element);
      return start + markdown + end;
    }
    const rules = (service as unknown as { rules: { forNode(node: Node): TurndownService.Rule } }).rules;
    const rule = rules.forNode(element);
    return rule.replacement?.(markdown, element as HTMLElement, service.options) ?? markdown;
  }
  const escapeMarkdown = service.escape.bind(service);
  service.escape = (text) => escapeMarkupInText(escapeMarkdown(text));
  return service;
}

const converter = createConverter();

export function editorHtmlToMarkdown(html: string): string {
  try {
    return converter.turndown(holdRawElements(html)).replace(/\s+$/, '');
  } finally {
    held = null;
  }
}
