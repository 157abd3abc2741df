// Note HTML into the editor's document, read the way the editor reads HTML: by the schema's own
// parser, after the text nodes that are only a line break (or a line break and two blanks) are
// dropped. The converter writes such a line break after every block.
import { DOMParser as SchemaParser, type Fragment, type ParseOptions, type Schema } from '@tiptap/pm/model';

const BREAK_BETWEEN_ELEMENTS = /^(\n\s\s|\n)$/;

/** The HTML as the body of an inert document, without the line breaks between its elements. */
export function noteHtmlBody(html: string): HTMLElement {
  const body = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;
  // Found in one walk, then removed: removing them while indexing each element's live list of
  // children costs the square of a long list's length in the web view.
  const walker = body.ownerDocument.createTreeWalker(body, NodeFilter.SHOW_TEXT);
  const breaks: Node[] = [];
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    if (BREAK_BETWEEN_ELEMENTS.test(text.nodeValue ?? '')) breaks.push(text);
  }
  for (const text of breaks) text.parentNode?.removeChild(text);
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
