// The editor's HTML back to the note body's Markdown.
import TurndownService from 'turndown';
import { EMPTY_LINE_MARKER } from './markdownToHtml';

const MARKER_BLOCK = `\n\n${EMPTY_LINE_MARKER}\n\n`;
const IMAGE_HTML_ATTRIBUTES = ['data-width-percent', 'data-align', 'style', 'width', 'height'];

function isEmptyParagraph(node: HTMLElement): boolean {
  if (node.nodeName !== 'P') return false;
  if (node.querySelector('img, table, pre, ul, ol, blockquote')) return false;
  if ((node.textContent ?? '').replace(/\u00a0/g, '').trim() !== '') return false;
  return [...node.childNodes].every((c) => c.nodeType === Node.TEXT_NODE || c.nodeName === 'BR');
}

function createConverter(): TurndownService {
  const service = new TurndownService({
    headingStyle: 'atx',
    bulletListMarker: '-',
    codeBlockStyle: 'fenced',
    fence: '```',
    emDelimiter: '*',
    strongDelimiter: '**',
    // Blank elements skip every added rule, so the empty paragraph is caught here too.
    blankReplacement: (_content, node) => {
      if (isEmptyParagraph(node as HTMLElement)) return MARKER_BLOCK;
      return (node as { isBlock?: boolean }).isBlock ? '\n\n' : '';
    },
  });

  const rules: [string, TurndownService.Rule][] = [
    ['emptyParagraph', { filter: (node) => isEmptyParagraph(node), replacement: () => MARKER_BLOCK }],
    ['tableHtml', { filter: 'table', replacement: (_c, node) => `\n\n${(node as HTMLElement).outerHTML}\n\n` }],
    [
      'taskItem',
      {
        filter: (node) => node.nodeName === 'LI' && node.getAttribute('data-type') === 'taskItem',
        replacement: (content, node) => {
          const box = (node as HTMLElement).getAttribute('data-checked') === 'true' ? '[x]' : '[ ]';
          return `- ${box} ${content.trim().replace(/\n+/g, '\n  ')}\n`;
        },
      },
    ],
    [
      'preservedImage',
      {
        filter: 'img',
        replacement: (_c, node) => {
          const img = node as HTMLElement;
          if (IMAGE_HTML_ATTRIBUTES.some((a) => img.hasAttribute(a))) return `\n\n${img.outerHTML}\n\n`;
          const src = img.getAttribute('src') ?? '';
          return src ? `![${img.getAttribute('alt') ?? ''}](${src})` : '';
        },
      },
    ],
    [
      'htmlOnlyInline',
      {
        filter: (node) => ['U', 'SUB', 'SUP', 'S', 'DEL', 'STRIKE'].includes(node.nodeName),
        replacement: (_c, node) => (node as HTMLElement).outerHTML,
      },
    ],
    [
      'styledInline',
      {
        filter: (node) =>
          (node.nodeName === 'SPAN' || node.nodeName === 'MARK') &&
          ['style', 'data-font-size', 'data-color'].some((a) => node.hasAttribute(a)),
        replacement: (_c, node) => (node as HTMLElement).outerHTML,
      },
    ],
  ];
  // Each added rule goes in front of the earlier ones: add in reverse to keep this order.
  for (const [name, rule] of [...rules].reverse()) service.addRule(name, rule);
  return service;
}

const converter = createConverter();

export function editorHtmlToMarkdown(html: string): string {
  return converter.turndown(html).replace(/\s+$/, '');
}
