// The forms a note writes its Markdown in, for what a save writes anew: an item takes the marker
// of the list around it, emphasis the delimiters its paragraph used, a link address the spelling
// the note gave it. Without them the converter writes its own.
import { cleanUrl } from './inlineMarks';
import type { Container } from './sourceOutline';

export interface NoteForms {
  /** A bullet item's marker and the blanks after it ("- ", "*   "). */
  bullet?: string;
  /** What follows an ordered item's number: its delimiter and blanks (". ", ")  "). */
  ordered?: string;
  /** Emphasis, and strong emphasis, written with underscores. */
  underscoreEm?: boolean;
  underscoreStrong?: boolean;
  /** The Markdown the nodes were read from: an address spelt percent-encoded there stays so. */
  source?: string;
  /** The blanks before the marker of a list inside an item, beyond the item's content indent. */
  nestedLead?: string;
  /** The nodes stand in a list item: a list among them is one inside an item. */
  inItem?: boolean;
}

const BULLET = /^ *([-*+])([ ]{1,4})$/;
const ORDERED = /^ *\d{1,9}([.)])([ ]{1,4})$/;

/** The bullet or ordered form of an item's marker as read (its box aside); null for another. */
function itemForm(marker: string): Pick<NoteForms, 'bullet' | 'ordered'> | null {
  const bare = marker.replace(/\[[ xX]\][ \t]*$/, '');
  const bullet = BULLET.exec(bare);
  if (bullet) return { bullet: bullet[1] + bullet[2] };
  const ordered = ORDERED.exec(bare);
  return ordered ? { ordered: ordered[1] + ordered[2] } : null;
}

// Code spans first: what stands inside backticks is no emphasis.
const CODE_SPAN = /(`+)[\s\S]*?\1/g;
const UNDERSCORE_EM = /(?<![\p{L}\p{N}_\\])_(?=[^\s_])[^_\n]*[^\s_\\]_(?![\p{L}\p{N}_])/u;
const STAR_EM = /(?<![*\\])\*(?=[^\s*])[^*\n]*[^\s*\\]\*(?!\*)/;
const UNDERSCORE_STRONG = /(?<![\p{L}\p{N}_\\])__(?=[^\s_])[^_\n]*[^\s_\\]__(?![\p{L}\p{N}_])/u;
const STAR_STRONG = /(?<![*\\])\*\*(?=[^\s*])[^*\n]*[^\s*\\]\*\*(?!\*)/;

/** Which delimiters a text's emphasis uses: underscores where it has them and no stars; nothing said where it has neither. */
export function emphasisForms(text: string): Pick<NoteForms, 'underscoreEm' | 'underscoreStrong'> {
  const plain = text.replace(CODE_SPAN, '');
  const forms: Pick<NoteForms, 'underscoreEm' | 'underscoreStrong'> = {};
  const strongless = plain.replace(UNDERSCORE_STRONG, '').replace(STAR_STRONG, '');
  if (UNDERSCORE_STRONG.test(plain) || STAR_STRONG.test(plain)) forms.underscoreStrong = UNDERSCORE_STRONG.test(plain) && !STAR_STRONG.test(plain);
  if (UNDERSCORE_EM.test(strongless) || STAR_EM.test(strongless)) forms.underscoreEm = UNDERSCORE_EM.test(strongless) && !STAR_EM.test(strongless);
  return forms;
}

const UTF8 = new TextEncoder();
const ENCODED_RUN = /(?:%[0-9A-Fa-f]{2})+/g;

/**
 * A link address as the note spells it: the reader percent-encodes the characters beyond ASCII
 * that an address holds; they are written as characters again, unless `source` spells the
 * address encoded. Escapes of ASCII characters stay, as do runs that are no UTF-8.
 */
export function spelledAddress(href: string, source: string | undefined): string {
  if (!href.includes('%') || source?.includes(href)) return href;
  const spelled = href.replace(ENCODED_RUN, (run) => {
    let decoded: string;
    try {
      decoded = decodeURIComponent(run);
    } catch {
      return run;
    }
    // Character by character: an ASCII one, a blank or a control stays escaped as written.
    let out = '';
    let at = 0;
    for (const c of decoded) {
      const width = 3 * UTF8.encode(c).length;
      out += c.charCodeAt(0) < 0x80 || /[\p{C}\p{Z}]/u.test(c) ? run.slice(at, at + width) : c;
      at += width;
    }
    return out;
  });
  // Only a spelling that reads back as the very address.
  return cleanUrl(spelled) === cleanUrl(href) ? spelled : href;
}

type ListForms = Pick<NoteForms, 'bullet' | 'ordered'>;

/**
 * The first bullet and ordered forms of the items of `containers`, in order: each container's
 * own items, then, down to `depth` levels, those of the containers inside.
 */
export function listForms(containers: Iterable<Container>, depth = 0): ListForms {
  const found: ListForms = {};
  const visit = (c: Container, depth: number) => {
    for (const block of c.blocks) {
      const form = block.item && itemForm(block.item.marker);
      if (form?.bullet) found.bullet ??= form.bullet;
      if (form?.ordered) found.ordered ??= form.ordered;
    }
    if (depth === 0) return;
    for (const block of c.blocks) if (block.inner && !(found.bullet && found.ordered)) visit(block.inner, depth - 1);
  };
  for (const c of containers) {
    if (found.bullet && found.ordered) break;
    visit(c, depth);
  }
  return found;
}

const LEAD = /^ {0,3}/;

/** The blanks a note puts before the first list inside an item, beyond the item's content indent; undefined where it has none. */
export function nestedListLead(root: Container): string | undefined {
  const visit = (c: Container): string | undefined => {
    for (const block of c.blocks) {
      const inner = block.inner;
      if (!inner) continue;
      const first = inner.kind === 'list' && c.kind === 'item' ? inner.blocks.find((b) => b.item)?.item : undefined;
      if (first) return LEAD.exec(first.marker)![0];
      const found = visit(inner);
      if (found !== undefined) return found;
    }
    return undefined;
  };
  return visit(root);
}
