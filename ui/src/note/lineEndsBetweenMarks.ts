// A soft line end of Markdown is a line end of the note, also where it stands alone between
// two marked runs (`**a**` at a line's end, `` `b` `` starting the next). The editor reads a line
// end alone between two inline elements as a blank, as the web view shows it in raw HTML; a
// comment before this one tells it apart.
import type { MarkedExtension, Token, Tokens } from 'marked';

export const LINE_END_MARKER = 'vardik-line-end';

const LINE_END = /^[ \t]*\n[ \t]*$/;
const MARKED_RUNS = new Set(['strong', 'em', 'codespan', 'link', 'del']);
const isMarkedRun = (token: Token | undefined) => token !== undefined && MARKED_RUNS.has(token.type);

function markLineEnds(tokens: Token[]): Token[] {
  return tokens.map((token, i) => {
    if (token.type === 'text' && LINE_END.test(token.raw) && isMarkedRun(tokens[i - 1]) && isMarkedRun(tokens[i + 1])) {
      const html: Tokens.HTML = { type: 'html', raw: token.raw, text: `<!--${LINE_END_MARKER}-->${token.raw}`, pre: false, block: false };
      return html;
    }
    return 'tokens' in token && token.tokens ? ({ ...token, tokens: markLineEnds(token.tokens) } as Token) : token;
  });
}

export const lineEndsBetweenMarks: MarkedExtension = {
  renderer: {
    paragraph(token) {
      return `<p>${this.parser.parseInline(markLineEnds(token.tokens))}</p>\n`;
    },
    heading(token) {
      return `<h${token.depth}>${this.parser.parseInline(markLineEnds(token.tokens))}</h${token.depth}>\n`;
    },
    // The text of an item of a tight list.
    text(token) {
      return 'tokens' in token && token.tokens ? this.parser.parseInline(markLineEnds(token.tokens)) : false;
    },
  },
};
