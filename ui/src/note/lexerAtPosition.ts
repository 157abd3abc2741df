// The converter's rules, tried only where a match can start. Its block rules are "^"-anchored
// expressions run on the whole rest of the text, and some of its expressions are beyond the web
// view's regular-expression compiler: its interpreter then tries the expression at every position
// of that text (opening a note grew with the square of its size), or a few microseconds per
// character where it does try once. The same expressions sticky from index 0, tried only at the
// positions where a match can begin, skipped where a necessary condition fails, or, for plain
// links and plain runs of text, a simpler expression the compiler takes, give the same matches.
// Nothing here changes what the converter produces; a test holds it against the converter as
// configured without it.
import { Lexer, type MarkedExtension, type MarkedOptions, type Token, type TokensList } from 'marked';

type RuleGroup = Record<string, unknown>;
interface Rules {
  other: RuleGroup;
  block: RuleGroup;
  inline: RuleGroup;
}

/** Whether every top-level alternative of an expression begins with "^". */
export function anchoredAtStart(source: string): boolean {
  let depth = 0;
  let inClass = false;
  let alternativeStart = true;
  for (let i = 0; i < source.length; i += 1) {
    const c = source[i];
    if (alternativeStart) {
      if (c !== '^') return false;
      alternativeStart = false;
    }
    if (c === '\\') {
      i += 1;
    } else if (inClass) {
      if (c === ']') inClass = false;
    } else if (c === '[') {
      inClass = true;
    } else if (c === '(') {
      depth += 1;
    } else if (c === ')') {
      depth -= 1;
    } else if (c === '|' && depth === 0) {
      alternativeStart = true;
    }
  }
  return !alternativeStart;
}

/**
 * An anchored expression tried at index 0 only. Without "m" a "^" holds only there, so the
 * answers are those of the plain expression.
 */
class RuleAtStart extends RegExp {
  // split() and the like build plain expressions, which keep their own lastIndex.
  static get [Symbol.species]() {
    return RegExp;
  }

  exec(text: string): RegExpExecArray | null {
    this.lastIndex = 0;
    return super.exec(text);
  }
}

/**
 * The setext heading rule, which the compiler cannot take. Its text may not pass a blank line and
 * its underline is the next line, so without an underline before the first blank line it cannot
 * match.
 */
const BLANK_LINE = /\n[ \t]*\n/;
const UNDERLINE = /\n {0,3}(?:=+|-+)[ \t]*(?:\n|$)/;

export function mayBeSetextHeading(text: string): boolean {
  const blank = text.search(BLANK_LINE);
  return UNDERLINE.test(blank === -1 ? text : text.slice(0, blank + 1));
}

class SetextHeadingRule extends RuleAtStart {
  exec(text: string): RegExpExecArray | null {
    return mayBeSetextHeading(text) ? super.exec(text) : null;
  }
}

/**
 * The inline link rule, which the compiler cannot take either. Most links are "[text](address)"
 * with plain text and a plain address: for those the full rule's label stops at the only "]" and
 * its address runs to the only ")", so this simpler expression gives the same three groups.
 */
const PLAIN_LINK = /^!?\[([^[\]\\`]*)\]\(([^ \t\n\x00-\x1f\\()<]*)\)/y;

class LinkRule extends RuleAtStart {
  exec(text: string): RegExpExecArray | null {
    PLAIN_LINK.lastIndex = 0;
    const plain = PLAIN_LINK.exec(text);
    if (plain) {
      // No title: the full rule's third group does not take part.
      plain.length = 4;
      return plain;
    }
    return super.exec(text);
  }
}

/**
 * The inline text rule, which the compiler cannot take either (its look-behinds): the
 * interpreter spends microseconds on every run of text. A run ends before the next mark, escape
 * or tag, or earlier where an address or a line break starts: an email address (a "mailto:" or
 * "xmpp:" one too) needs an "@" after it, and a "://", a "www." or a line ending in two blanks
 * stands wholly inside the run (none of them holds a character that ends it). Without those
 * this simpler expression gives the same match.
 */
const ADDRESS_INSIDE = /:\/\/|www\.| {2}\n/;
const PLAIN_TEXT = /^(`+|~+|[^`~])[\s\S]*?(?=[\\<!\[`*~_]|$)/y;

class TextRule extends RuleAtStart {
  exec(text: string): RegExpExecArray | null {
    if (text.includes('@')) return super.exec(text);
    PLAIN_TEXT.lastIndex = 0;
    const plain = PLAIN_TEXT.exec(text);
    return plain && !ADDRESS_INSIDE.test(plain[0]) ? plain : super.exec(text);
  }
}

/**
 * A global search whose matches can only begin at a few characters: the expression is tried,
 * sticky, at those positions alone, in order, so the first match found is the leftmost one, as
 * the plain search finds it.
 */
class SearchFromCandidates extends RegExp {
  private readonly candidates: RegExp;

  // Also what matchAll() builds from one of these, with the flags it reads.
  constructor(pattern: string | SearchFromCandidates, flags: string, firstCharacters?: string) {
    super(pattern, `${flags.replace(/[gy]/g, '')}y`);
    const first = pattern instanceof SearchFromCandidates ? pattern.candidates.source : firstCharacters;
    this.candidates = new RegExp(first ?? '[^]', 'g');
  }

  get global(): boolean {
    return true;
  }

  exec(text: string): RegExpExecArray | null {
    this.candidates.lastIndex = this.lastIndex;
    for (let at = this.candidates.exec(text); at; at = this.candidates.exec(text)) {
      const match = this.matchAt(text, at.index);
      if (match) return match;
      this.candidates.lastIndex = at.index + 1;
    }
    this.lastIndex = 0;
    return null;
  }

  protected matchAt(text: string, index: number): RegExpExecArray | null {
    this.lastIndex = index;
    return super.exec(text);
  }
}

/**
 * What emphasis must skip: a link, a code span or a tag, beginning at "[", "`" or "<". Most
 * links have no code span in their text; for those a simpler expression, which the compiler
 * takes, gives the same match (without a code span the full one's text cannot pass its first
 * "]").
 */
const PLAIN_LINK_TO_SKIP = /\[[^[\]`]*\]\((?:\\[\s\S]|[^\\()]|\((?:\\[\s\S]|[^\\()])*\))*\)/y;

class BlockSkipRule extends SearchFromCandidates {
  protected matchAt(text: string, index: number): RegExpExecArray | null {
    if (text.charCodeAt(index) === 91) {
      PLAIN_LINK_TO_SKIP.lastIndex = index;
      const plain = PLAIN_LINK_TO_SKIP.exec(text);
      if (plain) {
        this.lastIndex = index + plain[0].length;
        // Shaped as the full expression's match of its first alternative.
        return Object.assign([plain[0], undefined, undefined, undefined], {
          index,
          input: text,
          groups: { a: undefined, b: undefined },
        }) as unknown as RegExpExecArray;
      }
    }
    return super.matchAt(text, index);
  }
}

function atStart(rule: RegExp): RegExp {
  if (rule.global || rule.multiline || rule.sticky || !anchoredAtStart(rule.source)) return rule;
  return new RuleAtStart(rule.source, `${rule.flags}y`);
}

interface Conversion {
  /** Rules with an expression of their own. */
  special?: Record<string, (rule: RegExp) => RegExp>;
  /** When given, only these rules are tried at the start; the others run on lines or items. */
  onlyAtStart?: ReadonlySet<string>;
}

function convertGroup(group: RuleGroup, { special = {}, onlyAtStart }: Conversion): RuleGroup {
  const converted: RuleGroup = {};
  for (const [name, value] of Object.entries(group)) {
    if (onlyAtStart && !onlyAtStart.has(name)) {
      converted[name] = value;
    } else if (value instanceof RegExp) {
      converted[name] = special[name]?.(value) ?? atStart(value);
    } else if (typeof value === 'function') {
      // Rules made per list or per indent, over and over with the same few texts.
      const make = value as (...args: unknown[]) => unknown;
      const made = new Map<string, unknown>();
      converted[name] = (...args: unknown[]) => {
        const key = args.join('\0');
        if (!made.has(key)) {
          const rule = make(...args);
          made.set(key, rule instanceof RegExp ? atStart(rule) : rule);
        }
        return made.get(key);
      };
    } else {
      converted[name] = value;
    }
  }
  return converted;
}

const BLOCK: Conversion = {
  special: {
    lheading: (rule) => new SetextHeadingRule(rule.source, `${rule.flags}y`),
    lheadingAfterDef: (rule) => new SetextHeadingRule(rule.source, `${rule.flags}y`),
  },
};
const INLINE: Conversion = {
  special: {
    link: (rule) => new LinkRule(rule.source, `${rule.flags}y`),
    text: (rule) => new TextRule(rule.source, `${rule.flags}y`),
    blockSkip: (rule) => new BlockSkipRule(rule.source, rule.flags, '[[`<]'),
    // A reference link or image: "[" or "!".
    reflinkSearch: (rule) => new SearchFromCandidates(rule.source, rule.flags, '[[!]'),
  },
};
// Of the shared rules, those run on the rest of the text.
const OTHER: Conversion = {
  onlyAtStart: new Set(['listInterruptsParagraph', 'listItemRegex', 'htmlBeginRegex', 'tableHeader', 'textIndentedContinuation']),
};

// The converter's rule groups are shared objects, one set per dialect: each is converted once.
const convertedGroups = new WeakMap<object, RuleGroup>();

function converted(group: RuleGroup, conversion: Conversion): RuleGroup {
  let result = convertedGroups.get(group);
  if (!result) {
    result = convertGroup(group, conversion);
    convertedGroups.set(group, result);
  }
  return result;
}

class LexerAtPosition extends Lexer {
  constructor(options?: MarkedOptions) {
    super(options);
    const tokenizer = (this as unknown as { tokenizer: { rules: Rules } }).tokenizer;
    const { other, block, inline } = tokenizer.rules;
    tokenizer.rules = {
      other: converted(other, OTHER),
      block: converted(block, BLOCK),
      inline: converted(inline, INLINE),
    };
  }
}

export const lexBlocks = (src: string, options?: MarkedOptions): TokensList => new LexerAtPosition(options).lex(src);

/** A note's link definitions, by label: the address and title each label stands for. */
export type LinkDefinitions = Record<string, { href: string; title?: string | null }>;

/** A text lexed as part of a note whose other blocks define `links`. */
export function lexWithLinks(src: string, options: MarkedOptions, links: LinkDefinitions): TokensList {
  const lexer = new LexerAtPosition(options);
  // Own properties: the lexer asks whether a label is defined with Object.hasOwn.
  Object.assign(lexer.tokens.links, links);
  return lexer.lex(src);
}

/** The converter's extension that lexes whole documents with the rules above. */
export const lexerAtPosition: MarkedExtension = {
  hooks: {
    // Inline-only parsing keeps the converter's own lexer.
    provideLexer: ((block?: boolean) => (block ? lexBlocks : false)) as unknown as NonNullable<MarkedExtension['hooks']>['provideLexer'],
  },
};

/** The top-level blocks of a text whose line ends are line feeds, without their inline content. */
export function lexBlockTokens(src: string, options?: MarkedOptions): Token[] {
  const lexer = new LexerAtPosition(options);
  return lexer.blockTokens(src, lexer.tokens);
}
