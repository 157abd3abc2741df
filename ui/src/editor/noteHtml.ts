// Note HTML into the editor's document, read the way the editor reads HTML: by the schema's own
// parser, after the text nodes that are only a line break (or a line break and two blanks) are
// dropped where they stand between blocks. The converter writes such a line break after every
// block. Between two inline pieces such a node is a wrapped line of the file: it is one blank,
// or `git add` and `-p` on two lines would read as one code span.
import { DOMParser as SchemaParser, type Fragment, type ParseOptions, type Schema } from '@tiptap/pm/model';

const BREAK_BETWEEN_ELEMENTS = /^(\n\s\s|\n)$/;
const WHITE_WITH_BREAK = /^[ \t\r\n]*\n[ \t\r\n]*$/;

// Elements whose content the editor reads as text with marks. Images, breaks and check boxes are
// not: an image is a block of its own, and white space after a break starts no word.
const INLINE_ELEMENTS = new Set(
  `A ABBR B BDI BDO BIG CITE CODE DATA DEL DFN EM FONT I INS KBD MARK Q S SAMP SMALL SPAN STRIKE STRONG SUB SUP TIME TT U VAR`.split(' '),
);

function isInlinePiece(node: Node | null): boolean {
  if (!node) return false;
  if (node.nodeType === Node.TEXT_NODE) return true;
  return node.nodeType === Node.ELEMENT_NODE && INLINE_ELEMENTS.has(node.nodeName);
}

/** The HTML as the body of an inert document, without the line breaks between its elements. */
export function noteHtmlBody(html: string): HTMLElement {
  const body = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;
  // Found in one walk, then changed: removing them while indexing each element's live list of
  // children costs the square of a long list's length in the web view.
  const walker = body.ownerDocument.createTreeWalker(body, NodeFilter.SHOW_TEXT);
  const breaks: Node[] = [];
  const blanks: Node[] = [];
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    const value = text.nodeValue ?? '';
    if (!WHITE_WITH_BREAK.test(value)) continue;
    if (isInlinePiece(text.previousSibling) && isInlinePiece(text.nextSibling)) blanks.push(text);
    else if (BREAK_BETWEEN_ELEMENTS.test(value)) breaks.push(text);
  }
  for (const text of breaks) text.parentNode?.removeChild(text);
  for (const text of blanks) text.nodeValue = ' ';
  return body;
}

/**
 * The blocks of the HTML, read as content to insert (a slice, as the framework reads HTML): what
 * the schema cannot hold (a table left without cells by markup that nests it where it cannot
 * stand) stays invalid for the check that refuses it, where reading a whole document would fit
 * it in and drop the text after it.
 */
export function parseNoteHtml(schema: Schema, html: string, options: ParseOptions): Fragment {
  return SchemaParser.fromSchema(schema).parseSlice(noteHtmlBody(html), options).content;
}
