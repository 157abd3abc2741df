// Text that looks like markup but is none (<file>, <path/to/dir>, <host:port>) is what the user
// wrote: read as those characters, so the converter writes it as it stands.
import type { MarkedExtension, Tokens } from 'marked';
import { isHtmlElementName } from './htmlElementNames';

const TAG_NAME = /^<\/?([A-Za-z][A-Za-z0-9-]*)/;
const BLOCK_TAG_NAME = /^ {0,3}<\/?([A-Za-z][A-Za-z0-9-]*)/;
const AUTOLINK_SCHEME = /^<([A-Za-z][A-Za-z0-9+.-]*):(\/\/)?/;
// The schemes the program opens.
const LINK_SCHEME = /^(?:https?|mailto|tel)$/i;
/** Schemes whose addresses could run script or read the machine's files: never a link of a note. */
export const SCRIPT_SCHEME = /^(?:javascript|data|vbscript|file)$/i;

const isNoElement = (name: string | undefined): boolean => name !== undefined && !isHtmlElementName(name);

// The bracket alone as text; the rest of the tag-like text is read as text after it.
const bracketAsText = { type: 'escape', raw: '<', text: '<' } satisfies Tokens.Escape;

export const tagLikeTextAsText: MarkedExtension = {
  tokenizer: {
    // A line starting with such a tag is no HTML block: nothing, so that it is read as a paragraph.
    html(src) {
      return isNoElement(BLOCK_TAG_NAME.exec(src)?.[1]) ? undefined : false;
    },
    tag(src) {
      const tag = this.rules.inline.tag.exec(src)?.[0];
      return tag !== undefined && isNoElement(TAG_NAME.exec(tag)?.[1]) ? (bracketAsText as unknown as Tokens.Tag) : false;
    },
    // An address in angle brackets is a link with the schemes the program opens, or with any other
    // that names a place (`app://…`); `<host:port>` is text.
    autolink(src) {
      if (!this.rules.inline.autolink.test(src)) return false;
      const [, scheme, place] = AUTOLINK_SCHEME.exec(src) ?? [];
      if (scheme === undefined || LINK_SCHEME.test(scheme) || (place && !SCRIPT_SCHEME.test(scheme))) return false;
      return bracketAsText as unknown as Tokens.Link;
    },
  },
};
