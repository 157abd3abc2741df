// The Markdown of a text block, checked against the page's own reader. The converter writes its
// text with a private marker before every character that might read as syntax, and each
// emphasis and bold as private open and close characters. Per block, delimiters are chosen that
// read back as the marks the editor holds, and each marker becomes a backslash only where
// leaving it out would change what the block reads as (with the note's reference definitions).
import { lexWithLinks, type LinkDefinitions } from './lexerAtPosition';
import { EMPTY_LINE_MARKER, EMPTY_PARAGRAPH, markdownParser } from './markdownToHtml';
import { inlineSignature } from './inlineMarks';
import type { NoteForms } from './noteForms';


/** Characters the HTML being converted does not hold, standing for what is decided per block. */
export interface Placeholders {
  escape: string;
  emOpen: string;
  emClose: string;
  strongOpen: string;
  strongClose: string;
  /**
   * Stands beside inline code whose text starts or ends with white space, for the converter, which
   * moves white space at a formatted element's edge outside it: white space inside backticks it
   * would write twice.
   */
  codeEdge: string;
  /** A line end of a paragraph's text; null when the HTML holds every candidate. */
  soft: string | null;
  /** Each blank but the first of a run between two characters, which the converter would fold into one. */
  blank: string;
}

const PRIVATE_USE = /[\uE000-\uF8FF]/;
// White space to the converter (it moves it out of marks and trims it) that its folding of
// blanks leaves alone.
const SOFT_CANDIDATES = ['\u2028', '\u2029', '\u000b', '\u000c'];

export function pickPlaceholders(html: string): Placeholders {
  let base = 0xe000;
  if (PRIVATE_USE.test(html)) {
    const used = new Set<number>();
    for (const c of html) if (PRIVATE_USE.test(c)) used.add(c.charCodeAt(0));
    while ([0, 1, 2, 3, 4, 5, 6].some((k) => used.has(base + k))) base += 7;
  }
  const at = (k: number) => String.fromCharCode(base + k);
  return {
    escape: at(0),
    emOpen: at(1),
    emClose: at(2),
    strongOpen: at(3),
    strongClose: at(4),
    codeEdge: at(5),
    blank: at(6),
    soft: SOFT_CANDIDATES.find((c) => !html.includes(c)) ?? null,
  };
}

// Read as syntax somewhere in a line ("!" before a link makes it an image). In raw HTML "<", ">"
// and "&" are written as references.
const ANYWHERE = new Set('\\*_`[]<>&~|#@!');
const ANYWHERE_IN_HTML = new Set('\\*_`[]~|#@!');

/**
 * Text outside code with a marker before each character that could read as syntax: the
 * characters of emphasis, code, links, tags, references, strike, tables and headings anywhere;
 * at a line's start (or a text's, which may be one) a list, quote or underline character and the
 * dot of a number; the colon of "x://" and the dot of "www." that start a bare address.
 */
export function markText(text: string, p: Placeholders, inHtml: boolean): string {
  const anywhere = inHtml ? ANYWHERE_IN_HTML : ANYWHERE;
  let out = '';
  let lineStart = true;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (c === p.soft) {
      out += c;
      lineStart = true;
      continue;
    }
    if (lineStart && (c === ' ' || c === '\t')) {
      out += c;
      continue;
    }
    let mark = anywhere.has(c);
    if (!mark && lineStart) {
      if (c === '-' || c === '+' || c === '=') mark = true;
      else if (c >= '0' && c <= '9') {
        let j = i;
        while (j < text.length && j - i < 10 && text[j] >= '0' && text[j] <= '9') j += 1;
        if (text[j] === '.' || text[j] === ')') {
          out += `${text.slice(i, j)}${p.escape}${text[j]}`;
          i = j;
          lineStart = false;
          continue;
        }
      }
    }
    if (!mark && c === ':') mark = text.startsWith('//', i + 1) && /[A-Za-z]/.test(text[i - 1] ?? '');
    else if (!mark && c === '.') mark = i >= 3 && text.slice(i - 3, i).toLowerCase() === 'www';
    out += mark ? p.escape + c : c;
    lineStart = false;
  }
  return out;
}

/** How a text block stands in the note: its line prefix, and the indent of its later lines. */
export interface InlineForm {
  kind: 'paragraph' | 'heading' | 'item' | 'task';
  level?: number;
  prefix: string;
  indent: string;
  /**
   * A paragraph of the converted HTML's top level: the content of a list item, maybe, which the
   * caller writes after the item's marker.
   */
  topLevel?: boolean;
}

export interface Budget {
  /** Characters the reader may still be given in this conversion. */
  left: number;
}

export interface BlockContext {
  placeholders: Placeholders;
  links: LinkDefinitions;
  budget: Budget;
  /** The note's emphasis delimiters, tried first where they read as the marks. */
  forms: Pick<NoteForms, 'underscoreEm' | 'underscoreStrong'>;
}

const formText = (form: InlineForm, text: string) => form.prefix + (form.indent ? text.replace(/\n/g, `\n${form.indent}`) : text);

// What one call of the reader costs beyond its text, in characters of the budget.
const CALL_COST = 256;

/** The reader's HTML for a text, or null when the budget is spent. */
function render(context: BlockContext, markdown: string): string | null {
  context.budget.left -= markdown.length + CALL_COST;
  if (context.budget.left < 0) return null;
  try {
    const text = markdown.includes(EMPTY_LINE_MARKER) ? markdown.split(EMPTY_LINE_MARKER).join(EMPTY_PARAGRAPH) : markdown;
    return markdownParser.parser(lexWithLinks(text, markdownParser.defaults, context.links));
  } catch {
    return null;
  }
}

const BLOCK_IN_ITEM = 'p, ul, ol, pre, blockquote, h1, h2, h3, h4, h5, h6, table, hr, div';

/** The runs the reader made of a block in its form, or null when it is not that one block. */
function readRuns(html: string, form: InlineForm): string | null {
  const body = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;
  if (body.children.length !== 1) return null;
  let block = body.children[0];
  if (form.kind === 'paragraph' && block.nodeName !== 'P') return null;
  if (form.kind === 'heading' && block.nodeName !== `H${form.level}`) return null;
  if (form.kind === 'item' || form.kind === 'task') {
    if ((block.nodeName !== 'UL' && block.nodeName !== 'OL') || block.children.length !== 1) return null;
    block = block.children[0];
    if (block.nodeName !== 'LI' || block.querySelector(BLOCK_IN_ITEM)) return null;
  }
  return inlineSignature(block, form.kind === 'task');
}

/**
 * Soft line ends as line feeds, none at the edges. The blanks a line ends with are kept, as the
 * reader keeps them, but two spaces, which would make a line break; so are those the next line
 * starts with, which the reader keeps too, but where an empty line stands between.
 */
function softLineEnds(content: string, soft: string | null): string {
  if (!soft || !content.includes(soft)) return content;
  const isBlank = (c: string | undefined) => c === ' ' || c === '\t' || c === soft;
  let out = '';
  let at = 0;
  for (let found = content.indexOf(soft); found !== -1; found = content.indexOf(soft, at)) {
    let start = found;
    while (start > at && isBlank(content[start - 1])) start -= 1;
    let end = found + 1;
    while (end < content.length && isBlank(content[end])) end += 1;
    const edge = start === 0 || end === content.length;
    const lineEnd = content.slice(start, found);
    const kept = edge || lineEnd.includes(soft) || lineEnd.endsWith('  ') ? '' : lineEnd;
    const lead = content.slice(found + 1, end);
    out += content.slice(at, start) + kept + (edge ? '' : '\n') + (edge || lead.includes(soft) ? '' : lead);
    at = end;
  }
  return out + content.slice(at);
}

type Delimiter = 'star' | 'underscore' | 'tag';

interface Pair {
  strong: boolean;
  open: number;
  close: number;
}

function pairsOf(content: string, p: Placeholders): Pair[] {
  const pairs: Pair[] = [];
  const stack: Pair[] = [];
  for (let i = 0; i < content.length; i += 1) {
    const c = content[i];
    if (c === p.emOpen || c === p.strongOpen) {
      const pair = { strong: c === p.strongOpen, open: i, close: -1 };
      stack.push(pair);
      pairs.push(pair);
    } else if (c === p.emClose || c === p.strongClose) {
      const pair = stack.pop();
      if (pair) pair.close = i;
    }
  }
  return pairs.filter((pair) => pair.close !== -1);
}

const DELIMITERS: Record<Delimiter, [string, string, string, string]> = {
  star: ['*', '*', '**', '**'],
  underscore: ['_', '_', '__', '__'],
  tag: ['<em>', '</em>', '<strong>', '</strong>'],
};

interface Resolved {
  text: string;
  /** Per pair: where its opening and closing delimiters start and end in the text. */
  at: [number, number, number, number][];
}

function resolve(content: string, pairs: Pair[], choice: Delimiter[], p: Placeholders): Resolved {
  const byIndex = new Map<number, [number, boolean]>();
  pairs.forEach((pair, k) => {
    byIndex.set(pair.open, [k, true]);
    byIndex.set(pair.close, [k, false]);
  });
  const at: [number, number, number, number][] = pairs.map(() => [0, 0, 0, 0]);
  let text = '';
  for (let i = 0; i < content.length; i += 1) {
    const c = content[i];
    const delimiter = byIndex.get(i);
    if (delimiter) {
      const [k, opening] = delimiter;
      const forms = DELIMITERS[choice[k]];
      const written = forms[(pairs[k].strong ? 2 : 0) + (opening ? 0 : 1)];
      at[k][opening ? 0 : 2] = text.length;
      text += written;
      at[k][opening ? 1 : 3] = text.length;
    } else if (c === p.emOpen || c === p.emClose || c === p.strongOpen || c === p.strongClose) {
      // Unpaired: nothing to write.
    } else {
      text += c;
    }
  }
  return { text, at };
}

const isWhite = (c: string | undefined) => c === undefined || /\s/.test(c);
const isPunctuation = (c: string | undefined) => c !== undefined && /[\p{P}\p{S}]/u.test(c);
const isWordCharacter = (c: string | undefined) => c !== undefined && /[\p{L}\p{N}]/u.test(c);
const leftFlanking = (before: string | undefined, after: string | undefined) =>
  !isWhite(after) && (!isPunctuation(after) || isWhite(before) || isPunctuation(before));
const rightFlanking = (before: string | undefined, after: string | undefined) =>
  !isWhite(before) && (!isPunctuation(before) || isWhite(after) || isPunctuation(after));

/** Whether a delimiter run of `d` between these characters can open (or close) emphasis. */
function canDelimit(d: string, before: string | undefined, after: string | undefined, opening: boolean): boolean {
  if (before === d || after === d) return false;
  const left = leftFlanking(before, after);
  const right = rightFlanking(before, after);
  if (d === '*') return opening ? left : right;
  return opening ? left && (!right || isPunctuation(before)) : right && (!left || isPunctuation(after));
}

interface Choices {
  /** From the converter's own to the HTML elements. */
  choices: Delimiter[][];
  /** Whether the converter's own delimiters each open or close where they stand, and nothing else. */
  starsDelimit: boolean;
}

function delimiterChoices(content: string, pairs: Pair[], p: Placeholders): Choices {
  const view = (choice: Delimiter[]) => {
    const { text, at } = resolve(content, pairs, choice, p);
    return { text: text.split(p.escape).join('\\'), at };
  };
  /** The pairs whose delimiters, as chosen, could not open or close as written. */
  const stuck = (choice: Delimiter[]) => {
    const { text, at } = view(choice);
    return pairs.map((_pair, k) => {
      if (choice[k] === 'tag') return false;
      const d = choice[k] === 'star' ? '*' : '_';
      const [os, oe, cs, ce] = at[k];
      return !canDelimit(d, text[os - 1], text[oe], true) || !canDelimit(d, text[cs - 1], text[ce], false);
    });
  };
  const stars: Delimiter[] = pairs.map(() => 'star');
  // Sure without asking the reader only where each delimiter can only open, or only close: where one
  // could do both, readers part ways (this one too).
  const starsDelimit = (() => {
    const { text, at } = view(stars);
    return at.every(([os, oe, cs, ce]) => {
      const [b1, a1, b2, a2] = [text[os - 1], text[oe], text[cs - 1], text[ce]];
      return (
        canDelimit('*', b1, a1, true) && !rightFlanking(b1, a1) && canDelimit('*', b2, a2, false) && !leftFlanking(b2, a2)
      );
    });
  })();
  // Where a star delimiter touches another star, an underscore where no word goes on around it.
  const apart = [...stars];
  for (const strong of [false, true]) {
    const { text, at } = view(apart);
    pairs.forEach((pair, k) => {
      if (pair.strong !== strong) return;
      const [os, oe, cs, ce] = at[k];
      const touches = [text[os - 1], text[oe], text[cs - 1], text[ce]].includes('*');
      if (touches && !isWordCharacter(text[os - 1]) && !isWordCharacter(text[ce])) apart[k] = 'underscore';
    });
  }
  // A pair that still cannot open or close as written becomes the HTML elements.
  const stuckApart = stuck(apart);
  const elements = apart.map((d, k) => (stuckApart[k] ? 'tag' : d));
  const all: Delimiter[] = pairs.map(() => 'tag');
  const choices = [stars, apart, elements, all];
  return { choices: choices.filter((choice, i) => choices.findIndex((other) => other.join() === choice.join()) === i), starsDelimit };
}

const TASK_BOX = /^\\\[[ xX]\\?\](?:\s|$)/;
const ASCII_PUNCTUATION = /[!-/:-@[-`{-~]/;
const EMAIL_LOCAL = /[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]/;
const ENTITY_AFTER_AMPERSAND = /^#?[A-Za-z0-9]+;/;
const DELIMITER_ROW_CHARACTERS = /^[ \t|:\\-]*$/;

/**
 * The markers (in `view`, each a backslash before its character) that no reading of the block can
 * need, whatever other markers stay: a backslash before a letter, an underscore inside a word, a
 * star or tilde between blanks, a number sign, quote mark or pipe where no heading, quote or
 * table can start, an angle bracket or ampersand that starts no tag or reference, an at sign in
 * no address, an exclamation mark before no bracket.
 */
function needless(view: string, positions: number[], form: InlineForm): Set<number> {
  const out = new Set<number>();
  const lineStart = (i: number) => {
    let j = i - 1;
    while (j >= 0 && (view[j] === ' ' || view[j] === '\t')) j -= 1;
    return j < 0 || view[j] === '\n';
  };
  const tableLike = view.split('\n').some((line) => line.includes('-') && DELIMITER_ROW_CHARACTERS.test(line));
  // In a heading, number signs at its end close it.
  let lastPlain = view.length - 1;
  if (form.kind === 'heading') while (lastPlain >= 0 && '#\\ \t'.includes(view[lastPlain])) lastPlain -= 1;
  positions.forEach((i, k) => {
    const c = view[i + 1];
    const before = view[i - 1];
    const after = view[i + 2];
    const start = lineStart(i);
    let free = false;
    if (c === '\\') free = after !== undefined && after !== '\n' && !ASCII_PUNCTUATION.test(after);
    else if (c === '_') free = isWordCharacter(before) && isWordCharacter(after);
    else if (c === '*' || c === '~') free = !start && isWhite(before) && after !== undefined && isWhite(after);
    else if (c === '#') free = !start && (form.kind !== 'heading' || i < lastPlain);
    else if (c === '>') free = !start;
    else if (c === '|') free = !tableLike;
    else if (c === '<') free = after === undefined || isWhite(after);
    // Read without any backslash after it, which another step may leave out ("&\#1;").
    else if (c === '&') free = !ENTITY_AFTER_AMPERSAND.test(view.slice(i + 2, i + 80).replace(/\\/g, ''));
    else if (c === '@') free = !(before !== undefined && EMAIL_LOCAL.test(before) && after !== undefined && /[A-Za-z0-9]/.test(after));
    // Before a link it makes an image; after "<" it starts a comment (the empty-line marker, which the
    // reader replaces before anything else).
    else if (c === '!') free = before !== '<' && after !== '[' && !(after === '\\' && view[i + 3] === '[');
    if (free) out.add(k);
  });
  return out;
}

/**
 * The marked text with as few of its markers as backslashes as still reads as all of them do:
 * those no reading can need go first; the others are left out in groups, then singly, each step
 * kept when the block's HTML stays the same; one kept before a later step is tried once more.
 * Where the budget ends, the markers not yet left out stay (those no reading can need go even
 * then).
 */
function fewestEscapes(text: string, form: InlineForm, context: BlockContext): string {
  const { escape } = context.placeholders;
  const positions: number[] = [];
  for (let i = text.indexOf(escape); i !== -1; i = text.indexOf(escape, i + 1)) positions.push(i);
  if (positions.length === 0) return text;
  const keep = new Uint8Array(positions.length).fill(1);
  const written = () => {
    let out = '';
    let last = 0;
    positions.forEach((position, k) => {
      out += text.slice(last, position) + (keep[k] ? '\\' : '');
      last = position + 1;
    });
    return out + text.slice(last);
  };
  const view = text.split(escape).join('\\');
  const screened = needless(view, positions, form);
  // After a list marker "[ ]" or "[x]" starts a task: the bracket of a top-level paragraph keeps its
  // backslash.
  const held = form.topLevel && TASK_BOX.test(view) ? 0 : -1;
  const reference = render(context, formText(form, written()));
  for (const k of screened) keep[k] = 0;
  if (reference === null) return written();
  let spent = false;
  // HTML that differs only in how it writes an ampersand can be the same document ("&x;" and
  // "&amp;x;"): compared again as parsed.
  let referenceParsed: string | null = null;
  const parsed = (html: string) => new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body.innerHTML;
  const ampersands = (html: string) => html.split('&amp;').join('&');
  const same = (html: string) =>
    html === reference ||
    (ampersands(html) === ampersands(reference) && parsed(html) === (referenceParsed ??= parsed(reference)));
  let accepted = 0;
  const leaveOut = (group: number[]): boolean => {
    group = group.filter((k) => k !== held);
    for (const k of group) keep[k] = 0;
    const html = spent ? null : render(context, formText(form, written()));
    if (html === null) spent = true;
    else if (same(html)) {
      accepted += 1;
      return true;
    }
    for (const k of group) keep[k] = 1;
    return false;
  };
  const rest = positions.map((_p, k) => k).filter((k) => !screened.has(k));
  if (rest.length > 0 && leaveOut(rest)) return written();
  if (screened.size > 0 && !leaveOut([]) && !spent) {
    // Not expected: the screened markers mattered after all.
    for (const k of screened) keep[k] = 1;
    rest.splice(0, rest.length, ...positions.map((_p, k) => k));
  }
  // When each kept marker was found needed: one found before a later marker went is tried again.
  const keptAt = new Map<number, number>();
  const search = (group: number[]) => {
    if (spent || group.length === 0) return;
    if (leaveOut(group)) return;
    if (group.length === 1) {
      keptAt.set(group[0], accepted);
      return;
    }
    const half = Math.ceil(group.length / 2);
    // Later markers first: of \*a\* the first stays, of \[a\] the opening one.
    search(group.slice(half));
    search(group.slice(0, half));
  };
  // The whole rest was tried above.
  const half = Math.ceil(rest.length / 2);
  if (rest.length > 1) {
    search(rest.slice(half));
    search(rest.slice(0, half));
  } else if (rest.length === 1) keptAt.set(rest[0], accepted);
  for (let k = positions.length - 1; k >= 0 && !spent; k -= 1) {
    if (keep[k] && (keptAt.get(k) ?? -1) < accepted) leaveOut([k]);
  }
  return written();
}

/**
 * The Markdown of a text block's inline content as the converter wrote it (with markers and
 * delimiter placeholders). `expected` gives the runs the block holds, or null when they cannot be
 * compared (content beyond text and marks): then the converter's own delimiters are kept.
 */
export function finishInline(content: string, form: InlineForm, expected: () => string | null, context: BlockContext): string {
  const p = context.placeholders;
  let text = softLineEnds(content.split(p.codeEdge).join(''), p.soft);
  const pairs = pairsOf(text, p);
  if (pairs.length > 0) {
    const { choices, starsDelimit } = delimiterChoices(text, pairs, p);
    // The delimiters the note's emphasis uses, first, where they read as the marks.
    const own = pairs.map((pair): Delimiter => ((pair.strong ? context.forms.underscoreStrong : context.forms.underscoreEm) ? 'underscore' : 'star'));
    const tried = own.includes('underscore') ? [own, ...choices] : choices;
    let chosen = choices[0];
    const runs = starsDelimit && tried === choices ? null : expected();
    if (runs !== null) {
      for (const choice of tried) {
        const candidate = resolve(text, pairs, choice, p).text.split(p.escape).join('\\');
        const html = render(context, formText(form, candidate));
        if (html === null) break;
        if (readRuns(html, form) === runs) {
          chosen = choice;
          break;
        }
      }
    }
    text = resolve(text, pairs, chosen, p).text;
  } else {
    text = resolve(text, [], [], p).text;
  }
  return fewestEscapes(text, form, context);
}

/** What is left of markers and placeholders outside the text blocks, as the converter writes it. */
export function settleLeftovers(markdown: string, p: Placeholders): string {
  let out = markdown;
  const put = (from: string, to: string) => {
    if (out.includes(from)) out = out.split(from).join(to);
  };
  put(p.codeEdge, '');
  put(p.blank, ' ');
  put(p.escape, '\\');
  put(p.emOpen, '*');
  put(p.emClose, '*');
  put(p.strongOpen, '**');
  put(p.strongClose, '**');
  if (p.soft) put(p.soft, ' ');
  return out;
}
