// Note body (Markdown) to the editor's HTML. Formatting plain Markdown cannot express lives in
// the body as raw HTML and passes through; one comment marks an empty paragraph.
import { Marked, type TokensList } from 'marked';
import { lexBlocks, lexerAtPosition, lexWithLinks, type LinkDefinitions } from './lexerAtPosition';
import { lineEndsBetweenMarks } from './lineEndsBetweenMarks';
import { tagLikeTextAsText } from './tagLikeText';

export const EMPTY_LINE_MARKER = '<!-- vardik-empty-line -->';
export const EMPTY_PARAGRAPH = '<p>&nbsp;</p>';

export const MARKED_OPTIONS = { gfm: true, breaks: false, pedantic: false, async: false } as const;

export const markdownParser = new Marked(MARKED_OPTIONS).use(tagLikeTextAsText, lexerAtPosition, lineEndsBetweenMarks);

/**
 * The body's tokens as the converter reads them when it converts it whole. Its own `lexer()`
 * would not: that one skips the extension that keeps the web view's cost of reading linear.
 */
export function lexNote(markdown: string): TokensList {
  return lexBlocks(markdown, markdownParser.defaults);
}

// An img start tag; quoted attribute values may hold ">" (the width marker does).
const IMG_TAG = /<img\b(?:[^>"']|"[^"]*"|'[^']*')*>/gi;
const ALT_WIDTH = /\salt\s*=\s*(?:"[^"]*<!--width:(\d+)-->[^"]*"|'[^']*<!--width:(\d+)-->[^']*')/i;

function widthMarkersToAttributes(html: string): string {
  return html.replace(IMG_TAG, (tag) => {
    const alt = ALT_WIDTH.exec(tag);
    const src = /\ssrc\s*=/i.exec(tag);
    if (!alt || !src || src.index > alt.index) return tag;
    const width = alt[1] ?? alt[2];
    return tag.slice(0, alt.index) + ` data-width-percent="${width}"` + tag.slice(alt.index + alt[0].length);
  });
}

// Only the line feed the reader ends code with: blank lines and blanks the code ends with are the note's.
function trimCodeBlocks(html: string): string {
  return html.replace(/(<pre><code[^>]*>)([\s\S]*?)(<\/code><\/pre>)/g, (_m, open, code: string, close) => {
    return open + code.replace(/\n$/, '') + close;
  });
}

function fillEmptyParagraphs(html: string): string {
  return html.replace(/<p>(?:\s*|<br ?\/?>)<\/p>/g, EMPTY_PARAGRAPH);
}

function isCheckbox(node: ChildNode | null): node is HTMLInputElement {
  return node instanceof Element && node.tagName === 'INPUT' && (node as HTMLInputElement).type === 'checkbox';
}

// The box the converter writes at the start of a task item, directly or in its first paragraph.
function leadingCheckbox(li: Element): HTMLInputElement | null {
  let first = li.firstChild;
  if (first instanceof Element && first.tagName === 'P') first = first.firstChild;
  return isCheckbox(first) ? first : null;
}

// Task items become the editor's task list. A list that mixes task and plain items is split
// into runs, so each run keeps its own kind.
function markTaskLists(html: string): string {
  if (!/<input[^>]*checkbox/i.test(html)) return html;
  const doc = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html');
  for (const list of [...doc.querySelectorAll('ul, ol')]) {
    const items = [...list.children].filter((c) => c.tagName === 'LI');
    const boxes = items.map(leadingCheckbox);
    if (!boxes.some(Boolean)) continue;
    items.forEach((li, i) => {
      const box = boxes[i];
      if (!box) return;
      li.setAttribute('data-type', 'taskItem');
      li.setAttribute('data-checked', box.checked || box.hasAttribute('checked') ? 'true' : 'false');
      const next = box.nextSibling;
      box.remove();
      if (next && next.nodeType === Node.TEXT_NODE) next.textContent = (next.textContent ?? '').replace(/^\s+/, '');
    });
    if (boxes.every(Boolean)) {
      list.setAttribute('data-type', 'taskList');
      continue;
    }
    let run: Element | null = null;
    let runIsTask = false;
    const parent = list.parentNode!;
    for (const [i, li] of items.entries()) {
      const isTask = Boolean(boxes[i]);
      if (!run || isTask !== runIsTask) {
        run = doc.createElement(list.tagName.toLowerCase());
        for (const attr of list.attributes) if (attr.name !== 'data-type') run.setAttribute(attr.name, attr.value);
        if (isTask) run.setAttribute('data-type', 'taskList');
        parent.insertBefore(run, list);
        runIsTask = isTask;
      }
      run.appendChild(li);
    }
    list.remove();
  }
  return doc.body.innerHTML;
}

function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

// A body the converter or the editor cannot handle is shown as its text, never handed over as HTML.
export function plainParagraphs(markdown: string): string {
  return markdown
    .split(/\r?\n/)
    .map((line) => `<p>${escapeText(line)}</p>`)
    .join('');
}

/** The body as the converter reads it: each empty-line marker an empty paragraph. */
export function withEmptyParagraphs(markdown: string): string {
  return markdown.split(EMPTY_LINE_MARKER).join(EMPTY_PARAGRAPH);
}

/** The converter's HTML made the editor's: code without its last line feed, widths, empty paragraphs, task lists. */
export function finishEditorHtml(converted: string): string {
  let html = trimCodeBlocks(converted);
  html = widthMarkersToAttributes(html);
  html = fillEmptyParagraphs(html);
  return markTaskLists(html);
}

/** The editor HTML of a piece of a note whose other blocks define `links`. */
export function pieceToEditorHtml(markdown: string, links: LinkDefinitions): string {
  const tokens = lexWithLinks(withEmptyParagraphs(markdown), markdownParser.defaults, links);
  return finishEditorHtml(markdownParser.parser(tokens) as string);
}

export function markdownToEditorHtml(markdown: string): string {
  try {
    return finishEditorHtml(markdownParser.parse(withEmptyParagraphs(markdown)) as string);
  } catch (error) {
    console.error('Failed to convert note body:', error);
    return plainParagraphs(markdown);
  }
}
