// The lines a save writes for the editor's document, container by container: every block the
// user left alone as it was read, and only what changed written anew, through its own blocks
// where it has them (a list item by item, a quote paragraph by paragraph), else converted.
import { Fragment, type Node as DocNode, type NodeType } from '@tiptap/pm/model';
import { definitionLines, isEmptyParagraph, placeBlocks, type Placement } from './blockPlacement';
import { onSourceLines } from './editedLines';
import { editShownText } from './htmlTextEdit';
import type { LinkDefinitions } from './lexerAtPosition';
import { continuationIndent, markerText, parseMarker, type ListMarker } from './listMarkers';
import { readSource } from './markdownShown';
import { editMarkdownText, shownOfNodes } from './markdownTextEdit';
import { emphasisForms, listForms, type NoteForms } from './noteForms';
import { pipeTableLines } from './pipeTable';
import { alignShown } from './shownText';
import { commonLineEnd, editedLine, freshLine, type Line, type OutLine } from './sourceLines';
import { ITEM_TYPES, LIST_TYPES, type Container, type ItemMarker, type SourceBlock } from './sourceOutline';

/** What the writer needs of the editor: the converter, and a reader to check what it wrote. */
export interface SourceIO {
  /** The Markdown of nodes written anew, in the note's forms where given. */
  toMarkdown(nodes: Fragment, links: LinkDefinitions, forms?: NoteForms): string;
  /** The nodes a piece of Markdown opens to, as a note opens. */
  toNodes(markdown: string, links: LinkDefinitions): Fragment;
  /** Whether two runs of nodes read the same to the user. */
  same(a: Fragment, b: Fragment): boolean;
}

/**
 * What a container was written as, by line counts: with the lines written, the outline of the
 * body the save leaves, once the lines are final (see `outlineOf`).
 */
export interface Shape {
  /** The container's own fields as they now stand (an item's marker, its box). */
  container: Omit<Container, 'lead' | 'blocks'>;
  lead: number;
  blocks: BlockShape[];
}

interface BlockShape {
  lines: number;
  sep: number;
  nodes: number;
  /** A block kept as read: its lines and inside are those of this block. */
  kept?: SourceBlock;
  inner?: Shape;
  defs?: string[];
  item?: ItemMarker;
  synthetic?: boolean;
  html?: boolean;
  reader?: readonly string[];
}

export interface Written {
  lines: OutLine[];
  shape: Shape;
}

/**
 * A placement with the lines it is written as. Made once: a later step that writes it otherwise
 * makes a new one in its place.
 */
interface Entry extends Placement {
  readonly lines: readonly OutLine[];
  /** What its lines stand for inside, where it was written through its own blocks. */
  readonly inner?: Shape;
  readonly item?: ItemMarker;
  /** Written as read with the user's edit made in its text (see `textEdited`). */
  readonly edited?: true;
  /** The lines as the reader sees them inside their container, where the block has such lines. */
  readonly reader?: readonly string[];
  /** A raw HTML block still. */
  readonly html?: true;
}

// A top-level block written through its own blocks is read back before it is trusted, up to this size.
const CHECKED_SIZE = 16 * 1024;
// A block with the user's text edit made in it is read back up to this size, else written anew:
// reading it costs about what converting it would, and keeps a large table's lines. Beyond
// CHECKED_SIZE, only the likeliest ways of writing the edit are tried.
const EDIT_CHECKED_SIZE = 512 * 1024;
const LARGE_EDIT_TRIES = 2;

/** Whether any text of the nodes has a mark. */
function hasMarks(nodes: readonly DocNode[]): boolean {
  let found = false;
  for (const node of nodes) node.descendants((child) => !(found ||= child.isText && child.marks.length > 0));
  return found;
}

/** A paragraph or heading: a text block that is not code. */
const isProse = (node: DocNode) => node.isTextblock && !node.type.spec.code;
const hasBlank = (sep: readonly Line[]) => sep.some((line) => /^[ \t>]*$/.test(line.text));
const withBlank = (sep: readonly OutLine[]): OutLine[] => (hasBlank(sep) ? [...sep] : [...sep, freshLine('')]);
// Between two lists, or two indented code blocks, that would read as one: a comment shows
// nothing, and ends the first.
const withListEnd = (sep: readonly OutLine[]): OutLine[] => [...withBlank(sep), freshLine('<!-- -->'), freshLine('')];
const endsWithList = (entry: Entry) => entry.nodes.length > 0 && LIST_TYPES.has(entry.nodes[entry.nodes.length - 1].type.name);
const startsWithList = (entry: Entry) => entry.nodes.length > 0 && LIST_TYPES.has(entry.nodes[0].type.name);
const endsWithCode = (entry: Entry) => entry.nodes.length > 0 && entry.nodes[entry.nodes.length - 1].type.spec.code === true;
const startsWithCode = (entry: Entry) => entry.nodes.length > 0 && entry.nodes[0].type.spec.code === true;
/** Two blocks that only a comment between them keeps apart: lists, or code that may be indented. */
const endOneAnother = (before: Entry, after: Entry) => (endsWithList(before) && startsWithList(after)) || (endsWithCode(before) && startsWithCode(after));
/** What stands between two blocks where nothing was read there: a blank line, none between the items of a tight list. */
const defaultSep = (c: Container): OutLine[] => (c.kind !== 'list' || c.loose ? [freshLine('')] : []);
const textOf = (lines: readonly Line[]) => lines.map((line) => line.text).join('\n');

/** The line end most of a block's lines have: what lines written in its place get; none where it has none. */
function endOf(block: SourceBlock | undefined): string {
  return block?.lines.some((line) => line.end !== '') ? commonLineEnd(block.lines) : '';
}

/** Gives a container's fresh lines its markers: the first line its marker, the others its indent. */
function markLines(lines: readonly OutLine[], marker: string, indent: string): OutLine[] {
  return lines.map((line, i) => {
    if (!line.fresh) return line;
    const before = i === 0 ? marker : indent;
    return freshLine(line.text === '' ? before.trimEnd() : before + line.text, line.end);
  });
}

/** Lines written anew that end where they end, whatever follows: a heading's line, a fenced code block. */
function endsOnItsOwn(lines: readonly Line[]): boolean {
  const first = lines[0]?.text ?? '';
  if (lines.length === 1) return /^#{1,6} /.test(first);
  const fence = /^`{3,}/.exec(first)?.[0];
  return fence !== undefined && lines[lines.length - 1].text === fence;
}

/** A block written anew whose last line is its last line as read. */
function endsAsRead(entry: Entry): boolean {
  const own = entry.block?.lines;
  return own !== undefined && own.length > 0 && entry.lines[entry.lines.length - 1] === own[own.length - 1];
}

/**
 * How two blocks read where they meet in a save:
 * - `as read`: as they met when read, neither written anew and nothing removed between them;
 * - `apart`: as the two, with the lines read between them (or a blank line where none were);
 * - `unchecked`: not read back here (inside a container, or too large);
 * - `apart with a blank line`: as the two only with a blank line between them;
 * - `apart with a comment`: two lists or code blocks, that read as two only with a comment between them;
 * - `as one`: read as one block, so one of them is written anew.
 */
type Meeting = 'as read' | 'apart' | 'unchecked' | 'apart with a blank line' | 'apart with a comment' | 'as one';

const keepsItsLines = (e: Entry) => e.kind !== 'written' || e.edited === true;

/**
 * What stands between two blocks that meet as `meeting` tells, given the lines read before the
 * later one (null: it is new). Case by case:
 * 1. as read: the lines read;
 * 2. apart with a blank line, or a comment: the lines read with those added;
 * 3. apart, the earlier block kept, ending on its own line (a heading, a closed fence) or with
 *    its last line as read (a list whose last item was kept): the lines read, so a heading over
 *    its text stays without a blank line; raw HTML written anew ends only at a blank line;
 * 4. apart or unchecked, one with the user's text edit made in its lines, the other as read too:
 *    the lines read, the block ends where it ended;
 * 5. else, where one of them is written anew: a blank line at least, but between the items of a
 *    list and before a list (which may stand right below a line);
 * 6. else the lines read.
 */
function separator(c: Container, meeting: Meeting, before: Entry, after: Entry, read: readonly OutLine[] | null): OutLine[] {
  const sep = read ? [...read] : defaultSep(c);
  if (meeting === 'as read') return sep;
  if (meeting === 'apart with a blank line') return withBlank(sep);
  if (meeting === 'apart with a comment') return withListEnd(sep);
  if (read && meeting === 'apart' && (before.kind !== 'written' || endsOnItsOwn(before.lines) || endsAsRead(before))) return sep;
  const edited = before.edited === true || after.edited === true;
  if (read && meeting !== 'as one' && edited && keepsItsLines(before) && keepsItsLines(after)) return sep;
  const touched = before.kind === 'written' || after.kind === 'written';
  return touched && c.kind !== 'list' && !startsWithList(after) ? withBlank(sep) : sep;
}

/** A list that may stand right below a line of text: one whose first item has text, and, numbered, starts at 1. */
function startsBelowText(list: DocNode): boolean {
  if (!LIST_TYPES.has(list.type.name) || (list.type.name === 'orderedList' && Number(list.attrs.start ?? 1) !== 1)) return false;
  const first = list.firstChild?.firstChild;
  return first?.type.name === 'paragraph' && first.childCount > 0;
}

/**
 * The empty paragraphs the editor added when a note opened: for each, the type of the node it
 * stood in and of the sibling after it (null: none).
 */
export type Artefacts = ReadonlyMap<DocNode, { parent: NodeType; next: NodeType | null }>;

/** Whether `drop` leaves out a node: given its parent's type, the siblings after and before it, and whether it comes first. */
type Drop = (node: DocNode, parent: NodeType | null, next: DocNode | null, first: boolean, previous: DocNode | null) => boolean;

/**
 * The nodes, children of a node of type `parent`, without those `drop` tells, but for one that is
 * all its parent holds (an empty table cell or list item).
 */
function withoutNodes(nodes: Fragment, parent: NodeType | null, drop: Drop): Fragment {
  let changed = false;
  const kept: DocNode[] = [];
  nodes.forEach((node, _offset, i) => {
    if (nodes.childCount > 1 && drop(node, parent, nodes.maybeChild(i + 1), i === 0, i > 0 ? nodes.child(i - 1) : null)) {
      changed = true;
      return;
    }
    const inner = node.isTextblock || node.isLeaf ? node.content : withoutNodes(node.content, node.type, drop);
    // A copy, not a checked node: an item may lose the paragraph it had to start with.
    const now = inner === node.content ? node : node.copy(inner);
    changed ||= now !== node;
    kept.push(now);
  });
  return changed ? Fragment.fromArray(kept) : nodes;
}

/**
 * An empty paragraph where opening a note puts one of its own: right before an image (lifted out
 * of the paragraph it started), or first in a list item that starts with another block.
 */
export function standsWhereOpeningAdds(node: DocNode, parent: NodeType | null, next: DocNode | null, first: boolean): boolean {
  if (!isEmptyParagraph(node) || !next) return false;
  return next.type.name === 'image' || (first && parent !== null && ITEM_TYPES.has(parent.name) && next.type.name !== 'paragraph');
}

/** A paragraph that shows nothing: empty, or blanks only (as the empty-line marker reads). */
const isBlankParagraph = (node: DocNode) => node.type.name === 'paragraph' && /^\s*$/.test(node.textContent) && node.content.size === node.textContent.length;

/**
 * `read` without the paragraphs that show nothing where `held` has none: opening a note adds
 * empty paragraphs (before an image, at the start of an item) that the editor's document may
 * lack, while every one the document holds must be read back.
 */
function withoutAddedBlanks(read: Fragment, held: Fragment): Fragment {
  const out: DocNode[] = [];
  let changed = false;
  let h = 0;
  read.forEach((node) => {
    const other = h < held.childCount ? held.child(h) : null;
    if (isBlankParagraph(node) && !(other && isBlankParagraph(other))) {
      changed = true;
      return;
    }
    h += 1;
    if (other && other.type === node.type && !node.isTextblock && !node.isLeaf) {
      const inner = withoutAddedBlanks(node.content, other.content);
      if (inner !== node.content) {
        out.push(node.copy(inner));
        changed = true;
        return;
      }
    }
    out.push(node);
  });
  return changed ? Fragment.fromArray(out) : read;
}

/** The nodes without the paragraphs that show nothing. */
const withoutBlankParagraphs = (nodes: Fragment): Fragment => withoutNodes(nodes, null, isBlankParagraph);


export class Writer {
  /**
   * @param io the converter and reader
   * @param links the note's link definitions, which the blocks written anew may use
   * @param artefacts the empty paragraphs the editor added when the note opened (around an
   *   image, at the start of a list item, at the end): none is written while it stands in a node
   *   of the kind it was added in, nor any that stands where opening adds one; one an edit moved
   *   elsewhere (an empty item lifted out of its list) is the user's
   */
  constructor(
    private readonly io: SourceIO,
    private readonly links: LinkDefinitions,
    private readonly artefacts: Artefacts,
  ) {}

  /** The note's outline, and the containers being written, the innermost last. */
  private root: Container | null = null;
  private readonly around: Container[] = [];
  private noteForms: NoteForms | null = null;

  /**
   * The forms for nodes written in place of `block` (none: new ones): its own, else those of the
   * containers around it, else the note's.
   */
  private formsFor(block: SourceBlock | undefined): NoteForms {
    if (!this.noteForms) {
      const text = this.root ? this.root.blocks.map((b) => textOf(b.lines)).join('\n') : '';
      this.noteForms = { ...(this.root && listForms([this.root], Infinity)), ...emphasisForms(text) };
    }
    const note = this.noteForms;
    const own = block ? textOf(block.lines) : undefined;
    const lists = listForms([...(block?.inner ? [block.inner] : []), ...[...this.around].reverse()]);
    return { ...note, ...lists, ...(own !== undefined && { ...emphasisForms(own), source: own }) };
  }

  // One the editor added stays its own while it stands where it was added, before a block of the
  // kind it stood before; once that block is gone (an image taken out), the paragraph is the user's.
  // At the end, opening adds one only after a block that is not a paragraph.
  private readonly isArtefact: Drop = (node, parent, next, first, previous) => {
    const added = this.artefacts.get(node);
    const stands = next === null ? previous?.type.name !== 'paragraph' : added?.next === next.type;
    return (parent !== null && added?.parent === parent && stands) || standsWhereOpeningAdds(node, parent, next, first);
  };

  /**
   * Nodes, children of a node of type `parent`, converted as lines written anew with the line
   * end `end` (none: the note's own), without the empty paragraphs the editor added.
   */
  private markdown(nodes: Fragment | readonly DocNode[], parent: NodeType, end: string, block: SourceBlock | undefined): OutLine[] {
    const fragment = nodes instanceof Fragment ? nodes : Fragment.fromArray([...nodes]);
    const markdown = this.io.toMarkdown(withoutNodes(fragment, parent, this.isArtefact), this.links, this.formsFor(block));
    return markdown === '' ? [] : markdown.split('\n').map((text) => freshLine(text, end));
  }

  /**
   * Whether Markdown read back holds the nodes the editor holds (children of a node of type
   * `parent`), but for the empty paragraphs the editor added, which are not written, and those
   * opening adds again.
   */
  private readsAs(read: Fragment, held: Fragment, parent: NodeType): boolean {
    const own = withoutNodes(held, parent, this.isArtefact);
    return this.io.same(withoutAddedBlanks(read, own), own);
  }

  /** The entry's nodes, children of a node of type `parent`, written anew by the converter. */
  private converted(entry: Entry, parent: NodeType): Entry {
    const end = endOf(entry.block);
    return { kind: 'written', block: entry.block, nodes: entry.nodes, lines: [...this.markdown(entry.nodes, parent, end, entry.block), ...defsAfter(entry.block, end)] };
  }

  /** A container's lines for its node `now`; null when its blocks cannot stand as read. */
  container(c: Container, base: DocNode, now: DocNode): Written | null {
    this.root ??= c;
    this.around.push(c);
    try {
      return this.containerLines(c, base, now);
    } finally {
      this.around.pop();
    }
  }

  private containerLines(c: Container, base: DocNode, now: DocNode): Written | null {
    const placed = placeBlocks(c, base, now, (node) => this.artefacts.has(node));
    if (!placed) return null;
    const { placements, startOf } = placed;
    // The block with blocks of its own that the nodes after it were last split from, in this run of nodes written anew.
    let splitFrom: SourceBlock | null = null;
    const entries =
      c.kind === 'list'
        ? this.writeItems(c, placements, base, now, startOf)
        : placements.flatMap((p, i): Entry | Entry[] => {
            if (p.kind !== 'written') {
              if (p.kind === 'kept') splitFrom = null;
              return this.asRead(p);
            }
            // The paragraph the next opening adds again has no lines.
            if (p.lines) return { ...p, lines: [...p.lines] };
            const before = placements[i - 1];
            if (p.block) {
              splitFrom = p.block.inner ? p.block : null;
              const next = placements[i + 1];
              const joined = next?.kind === 'removed' && c.kind === 'doc' ? this.joined(p, next.block!, base.type) : null;
              return joined ? { ...p, ...joined } : this.writeBlock(c, p, base, startOf);
            }
            if (splitFrom) return this.splitOff(c, splitFrom, p, base.child(startOf(splitFrom)), base.type);
            const rest = before?.kind === 'written' && before.block && c.kind === 'doc' ? this.restOfSplit(before, p, base.child(startOf(before.block)), base.type) : null;
            if (rest) return [rest, ...(p.nodes.length > 1 ? [this.writeBlock(c, { kind: 'written', nodes: p.nodes.slice(1) }, base, startOf)] : [])];
            return this.writeBlock(c, p, base, startOf);
          });
    const joined = this.join(c, entries, now.type);
    if (c.kind === 'item') return this.markItem(c, joined, now);
    if (c.kind === 'quote') return { ...joined, lines: markLines(joined.lines, c.marker, c.indent) };
    return joined;
  }

  private asRead(p: Placement): Entry {
    if (p.kind === 'kept') return { ...p, lines: p.block!.lines, item: p.block!.item };
    if (p.kind === 'hidden') return { ...p, lines: p.lines ?? p.block!.lines };
    return { ...p, lines: [] };
  }

  /** A block of a note, quote or item written anew: through its own blocks when it can, else converted. */
  private writeBlock(c: Container, p: Placement, base: DocNode, startOf: (block: SourceBlock) => number): Entry {
    const { block } = p;
    if (block?.inner && p.nodes.length === 1) {
      const inner = this.through(block.inner, base.child(startOf(block)), p.nodes[0], c.kind === 'doc' ? base.type : null);
      if (inner) return { ...p, lines: inner.lines, inner: inner.shape };
    }
    if (block?.html) {
      const before: DocNode[] = [];
      for (let i = 0; i < block.nodes; i++) before.push(base.child(startOf(block) + i));
      const lines = this.htmlEdited(block, before, p.nodes, base.type);
      if (lines) return { ...p, lines, html: true };
    } else if (block && block.nodes > 0 && !block.readWhole) {
      const before: DocNode[] = [];
      for (let i = 0; i < block.nodes; i++) before.push(base.child(startOf(block) + i));
      const edited = this.textEdited(block, before, p.nodes, base.type);
      if (edited) return { ...p, ...edited };
      const table = before.length === 1 && p.nodes.length === 1 && !block.reader && before[0].type.name === 'table' ? this.pipeTable(block, before[0], p.nodes[0], base.type) : null;
      if (table) return { ...p, lines: table };
    }
    return this.converted({ ...p, lines: [] }, base.type);
  }

  /**
   * A block the next one was joined to (Delete at its end, Backspace at the start of the next):
   * the two blocks' lines, the last of the first and the first of the next made one, with any
   * text typed since made in them; null where that does not read as the node the editor holds.
   */
  private joined(p: Placement, next: SourceBlock, parent: NodeType): Pick<Entry, 'lines' | 'edited'> | null {
    const first = p.block!;
    const plain = (b: SourceBlock) => b.nodes === 1 && b.lines.length > 0 && !b.inner && !b.html && !b.readWhole && !b.reader && !b.synthetic;
    // Text blocks only: code's lines end at its fence, which a join would take away.
    if (p.nodes.length !== 1 || !isProse(p.nodes[0]) || !plain(first) || !plain(next)) return null;
    const last = first.lines[first.lines.length - 1];
    // A heading of one line takes the next block's lines on its own, a blank for each line end, as the editor joins them.
    const rest = p.nodes[0].type.name === 'heading' && first.lines.length === 1 ? [next.lines.map((line) => line.text).join(' ')] : next.lines.map((line) => line.text);
    const lines = this.readingAs([...first.lines.slice(0, -1), editedLine(last.text + rest[0], last.end, last), ...next.lines.slice(1, rest.length)], p.nodes, parent);
    return lines && { lines, edited: true };
  }

  /**
   * Top-level lines made of a block's own lines, that should read as `nodes`: as they are, or
   * with the text typed since made in them; null where neither reads as the nodes.
   */
  private readingAs(lines: OutLine[], nodes: readonly DocNode[], parent: NodeType): OutLine[] | null {
    const source = textOf(lines);
    if (source.length > EDIT_CHECKED_SIZE) return null;
    const reads = this.readsBack(nodes, parent, source.length);
    if (reads(source)) return lines;
    const read: DocNode[] = [];
    this.io.toNodes(source, this.links).forEach((node) => void read.push(node));
    const edited = editMarkdownText(source, this.links, read, nodes, reads);
    if (edited === null || /^\s*$/.test(edited)) return null;
    return onSourceLines(lines, lines.map((line) => line.text), edited.split('\n'), false);
  }

  /**
   * The first of nodes written anew after a block that was split in two (Enter in its text):
   * the block's own lines from where it was split, with any text typed since made in them;
   * null where the block before shows nothing of the block's start as read.
   */
  private restOfSplit(first: Placement, p: Placement, read: DocNode, parent: NodeType): Entry | null {
    const block = first.block!;
    const node = p.nodes[0];
    if (block.nodes !== 1 || block.inner || block.html || block.readWhole || block.reader || block.synthetic || first.nodes.length !== 1) return null;
    if (!isProse(node) || node.type !== read.type || first.nodes[0].type !== read.type) return null;
    const source = textOf(block.lines);
    if (source.length > EDIT_CHECKED_SIZE) return null;
    const [whole, head] = [shownOfNodes([read]), shownOfNodes([first.nodes[0]])];
    // Where the block was split: after what the block before still shows of its start (text may be typed or pasted at the split).
    let kept = 0;
    while (kept < head.length && head[kept] === whole[kept]) kept += 1;
    const reading = kept > 0 ? readSource(source, this.links) : null;
    const shown = reading && alignShown(reading.shown, whole);
    if (!shown) return null;
    // The lines from the one the split stands in, that line from the split on, its blanks off.
    const cut = shown.to[kept - 1];
    let at = 0;
    let line = 0;
    while (line < block.lines.length && at + block.lines[line].text.length < cut) at += block.lines[line++].text.length + 1;
    if (line >= block.lines.length) return null;
    const tail = block.lines[line].text.slice(cut - at).trimStart();
    const lines = [...(tail === '' ? [] : [editedLine(tail, block.lines[line].end, block.lines[line])]), ...block.lines.slice(line + 1)];
    const now = lines.length > 0 ? this.readingAs(lines, [node], parent) : null;
    return now && { kind: 'written', nodes: [node], lines: now, edited: true };
  }

  /**
   * Nodes written anew after a block that was split (a list with an item lifted out of it): a
   * node of the block's kind is written through the block's own blocks, keeping those it still
   * holds as read; the others are converted.
   */
  private splitOff(c: Container, from: SourceBlock, p: Placement, before: DocNode, parent: NodeType): Entry[] {
    const out: Entry[] = [];
    let run: DocNode[] = [];
    const flush = () => {
      if (run.length) out.push(this.converted({ kind: 'written', nodes: run, lines: [] }, parent));
      run = [];
    };
    for (const node of p.nodes) {
      const inner = node.type === before.type ? this.through(from.inner!, before, node, c.kind === 'doc' ? parent : null, true) : null;
      if (!inner) {
        run.push(node);
        continue;
      }
      flush();
      out.push({ kind: 'written', nodes: [node], lines: inner.lines, inner: inner.shape });
    }
    flush();
    return out;
  }

  /**
   * A block's lines with the text typed, deleted or replaced in it made in its own text: the
   * rest of each line, its container's markers and its line end stay as read. Null where the
   * edit is more than that, or what would be written does not read as the editor holds it.
   */
  private textEdited(block: SourceBlock, before: readonly DocNode[], after: readonly DocNode[], parent: NodeType): Pick<Entry, 'lines' | 'reader' | 'edited'> | null {
    const reader = block.reader ?? block.lines.map((line) => line.text);
    if (reader.length !== block.lines.length) return null;
    const source = reader.join('\n');
    if (source.length > EDIT_CHECKED_SIZE) return null;
    const reads = this.readsBack(after, parent, source.length);
    const edited = editMarkdownText(source, this.links, before, after, reads) ?? this.textThenMarks(source, before, after, reads);
    // A block emptied is an empty paragraph, which only the converter writes (as its marker).
    if (edited === null || /^\s*$/.test(edited)) return null;
    const now = edited.split('\n');
    const lines = onSourceLines(block.lines, reader, now, block.reader !== undefined);
    if (!lines) return null;
    return { lines, edited: true, ...(block.reader && { reader: now }) };
  }

  /**
   * `source` with text edited and a mark changed in it (a deletion, then Ctrl+I): the text edit
   * made first, then the mark in what that reads as; null where the two cannot be made so.
   */
  private textThenMarks(source: string, before: readonly DocNode[], after: readonly DocNode[], reads: (text: string) => boolean): string | null {
    if (source.length > CHECKED_SIZE || !(hasMarks(before) || hasMarks(after))) return null;
    const shown = shownOfNodes(after);
    const kinds = after.map((node) => node.type.name).join();
    const nodesOf = (text: string) => {
      const read: DocNode[] = [];
      this.io.toNodes(text, this.links).forEach((node) => void read.push(node));
      return read;
    };
    // What shows the text and blocks the editor holds, whatever its marks.
    const showsText = (text: string) => {
      const read = nodesOf(text);
      return read.map((node) => node.type.name).join() === kinds && shownOfNodes(read) === shown;
    };
    const text = editMarkdownText(source, this.links, before, after, showsText);
    return text === null ? null : editMarkdownText(text, this.links, nodesOf(text), after, reads);
  }

  /** A pipe table's lines for its table node `now`, checked to read back as it; null where it cannot stay a pipe table. */
  private pipeTable(block: SourceBlock, before: DocNode, now: DocNode, parent: NodeType): OutLine[] | null {
    if (now.type !== before.type) return null;
    const lines = pipeTableLines(block.lines, before, now, endOf(block), (nodes) => this.io.toMarkdown(nodes, this.links, this.formsFor(block)));
    if (!lines) return null;
    const text = textOf([...lines, ...defsAfter(block, '')]);
    return text.length <= EDIT_CHECKED_SIZE && this.readsAs(this.io.toNodes(text, this.links), Fragment.from(now), parent) ? [...lines, ...defsAfter(block, endOf(block))] : null;
  }

  /** Whether a block's text reads back as `after` (children of a node of type `parent`), tried a few times at most for a large block. */
  private readsBack(after: readonly DocNode[], parent: NodeType, size: number): (text: string) => boolean {
    const held = Fragment.fromArray([...after]);
    let tries = size > CHECKED_SIZE ? LARGE_EDIT_TRIES : Infinity;
    return (text) => text.length <= EDIT_CHECKED_SIZE && tries-- > 0 && this.readsAs(this.io.toNodes(text, this.links), held, parent);
  }

  /** A raw HTML block's lines with the text typed into it made in its HTML; null where that cannot be. */
  private htmlEdited(block: SourceBlock, before: readonly DocNode[], after: readonly DocNode[], parent: NodeType): OutLine[] | null {
    const source = textOf(block.lines);
    if (source.length > EDIT_CHECKED_SIZE) return null;
    const html = editShownText(source, shownOfNodes(before), shownOfNodes(after)).find(this.readsBack(after, parent, source.length));
    if (html === undefined) return null;
    const texts = html.split('\n');
    const end = endOf(block);
    if (texts.length !== block.lines.length) return texts.map((text) => freshLine(text, end));
    return texts.map((text, i) => (text === block.lines[i].text ? block.lines[i] : freshLine(text, block.lines[i].end || end)));
  }

  /** A block through its own blocks; in a node of type `checkIn` (the note's), read back and compared before it is trusted. */
  private through(inner: Container, before: DocNode, now: DocNode, checkIn: NodeType | null, split = false): Written | null {
    if (before.type !== now.type) return null;
    // A part split off a list starts where it now does; its items keep their markers.
    const attrs = (node: DocNode) => JSON.stringify(split ? { ...node.attrs, start: null } : node.attrs);
    if (inner.kind === 'list' && attrs(before) !== attrs(now)) return null;
    const written = this.container(inner, before, now);
    if (!written || !checkIn) return written;
    const text = textOf(written.lines);
    if (text.length > CHECKED_SIZE) return written;
    return this.readsAs(this.io.toNodes(text, this.links), Fragment.from(now), checkIn) ? written : null;
  }

  /** The items of a list written anew: each with its own marker, or the marker of the item before it. */
  private writeItems(c: Container, placements: Placement[], base: DocNode, now: DocNode, startOf: (block: SourceBlock) => number): Entry[] {
    const ordered = now.type.name === 'orderedList';
    const start = Number(now.attrs.start ?? 1);
    const template = c.blocks.map((block) => block.item && parseMarker(block.item.marker)).find(Boolean) ?? parseMarker('- ')!;
    let previous: ListMarker | null = null;
    let number = start - 1;
    let first = true;
    return placements.map((p): Entry => {
      if (p.kind === 'removed' || p.kind === 'hidden') return this.asRead(p);
      const own = p.block?.item ? parseMarker(p.block.item.marker) : null;
      if (p.kind === 'kept') {
        const kept = this.asRead(p);
        // An ordered list's first item gives its start: an item that comes first only now is
        // written with the start the editor holds.
        const renumber = first && ordered && own && own.number !== start && kept.item;
        previous = own ?? previous;
        number = first && ordered ? start : own?.number ?? number + 1;
        first = false;
        if (!renumber) return kept;
        const marker = markerText(own, start, own.box);
        const item = { marker, firstText: kept.item!.firstText };
        return { kind: 'written', block: p.block, nodes: p.nodes, lines: [freshLine(marker + item.firstText, endOf(p.block)), ...kept.lines.slice(1)], item };
      }
      const lines: OutLine[] = [];
      let written: Pick<Entry, 'inner' | 'item'> = {};
      p.nodes.forEach((node, i) => {
        const mine = i === 0 ? own : null;
        const marker = mine ?? previous ?? template;
        number = first && ordered ? start : mine?.number ?? number + 1;
        const checked = node.type.name === 'taskItem' ? Boolean(node.attrs.checked) : undefined;
        const text = markerText(marker, ordered ? number : undefined, checked);
        const block = i === 0 ? p.block : undefined;
        const end = endOf(block ?? p.block);
        // Through its own blocks, when its marker stays as read.
        const renumbered = ordered && mine?.number !== number;
        const inner = block?.inner && !renumbered ? this.through(block.inner, base.child(startOf(block)), node, null) : null;
        let itemLines: OutLine[];
        if (inner) {
          itemLines = inner.lines;
          written = { inner: inner.shape, item: { marker: inner.shape.container.marker, firstText: inner.shape.container.firstText ?? '' } };
        } else {
          const content = [...this.itemContent(node, c.loose, end, block), ...defsAfter(block, end)];
          itemLines = markLines(content.length ? content : [freshLine('', end)], text, continuationIndent(marker));
          if (i === 0) written = { item: { marker: text, firstText: itemLines[0].text.slice(text.length) } };
        }
        if (i > 0 && c.loose) lines.push(freshLine('', end));
        lines.push(...itemLines);
        previous = marker;
        first = false;
      });
      return { ...p, lines, ...written };
    });
  }

  /**
   * An item's content written anew. In a tight list, a list under the item's text stands right
   * below it, as the converter writes a whole list: a blank line there would make the list loose.
   */
  private itemContent(node: DocNode, loose: boolean | undefined, end: string, block: SourceBlock | undefined): OutLine[] {
    const lines = this.markdown(node.content, node.type, end, block);
    if (loose || node.childCount !== 2 || node.child(0).type.name !== 'paragraph' || !startsBelowText(node.child(1))) return lines;
    const blank = lines.findIndex((line) => line.text === '');
    if (blank > 0 && lines[blank + 1] && lines[blank + 1].text !== '') return [...lines.slice(0, blank), ...lines.slice(blank + 1)];
    return lines;
  }

  /**
   * An item's lines begin with its marker line as read, or with a line written anew that gets its
   * marker; the shape takes the marker and box the item now has.
   */
  private markItem(c: Container, written: Written, now: DocNode): Written | null {
    let lines = written.lines;
    const first = lines[0];
    if (!first) return null;
    // An edited marker line keeps what stood before the text as read (a tab the reader counted
    // as blanks, say): its text is what follows that.
    const read = first.replaces;
    const editedText = read && c.firstText !== undefined && read.text.endsWith(c.firstText) ? first.text.slice(read.text.length - c.firstText.length) : undefined;
    const checked = c.checked === undefined ? undefined : Boolean(now.attrs.checked);
    if (!first.fresh) {
      if ((first.replaces ?? first) !== (c.lead[0] ?? c.blocks[0]?.lines[0])) return null;
      if (first.edited && editedText === undefined) return null;
      // The box changed: the line is written again, with its text as read.
      if (checked !== c.checked) {
        const text = first.edited ? editedText : c.firstText;
        if (text === undefined) return null;
        lines = [freshLine(text, first.end), ...lines.slice(1)];
      }
    }
    const parsed = parseMarker(c.marker);
    const marker = parsed && checked !== undefined ? markerText(parsed, undefined, checked) : c.marker;
    const marked = markLines(lines, marker, c.indent);
    const firstText = marked[0].fresh ? marked[0].text.slice(marker.length) : first.edited ? editedText : c.firstText;
    const container = { ...written.shape.container, marker, ...(firstText !== undefined && { firstText }), ...(checked !== undefined && { checked }) };
    return { lines: marked, shape: { ...written.shape, container } };
  }

  /** The entries' lines with the separators between them, and the shape they make; `parent` is the type of the container's node. */
  private join(c: Container, entries: readonly Entry[], parent: NodeType): Written {
    const placed: { entry: Entry; sep: OutLine[] }[] = [];
    let previous: number | null = null;
    // The separator after the last block placed, as read, and the one after blocks removed since.
    let sepAfter: readonly OutLine[] | null = null;
    let removedSep: readonly OutLine[] | null = null;
    for (const original of entries) {
      let entry = original;
      if (entry.kind === 'removed') {
        if (previous !== null) removedSep = entry.block!.sep;
        continue;
      }
      if (entry.lines.length === 0) {
        // Nodes without lines of their own: the paragraphs the editor ends a note with.
        if (entry.nodes.length) placed.push({ entry, sep: [] });
        continue;
      }
      let sep: OutLine[] = [];
      if (previous !== null) {
        let before = placed[previous].entry;
        // What stood before the block as read: after the blocks removed there, if the block before has no blank line after it.
        const stood = removedSep && !(sepAfter && hasBlank(sepAfter)) ? removedSep : sepAfter;
        const read = entry.block && stood ? stood : null;
        const meeting = this.meeting(c, before, entry, read ?? defaultSep(c), removedSep !== null, parent);
        if (meeting === 'as one') {
          // Blocks that meet only now and read as one (two indented code blocks, a line under a
          // paragraph): the later one, or else the earlier, is written anew.
          if (entry.kind !== 'written' && entry.nodes.length) {
            entry = this.converted(entry, parent);
          } else if (before.kind !== 'written' && before.nodes.length) {
            // A code fence left open at the end of the note is closed, the code as read.
            const closed = withFenceClosed(before);
            before = closed && this.readApart(closed, read ?? defaultSep(c), entry, parent) ? closed : this.converted(before, parent);
            const at = placed[previous];
            placed[previous] = { entry: before, sep: previous > 0 ? withBlank(at.sep) : at.sep };
          }
        }
        sep = separator(c, meeting, before, entry, read ?? (this.belowItemText(c, before, entry) ? [] : null));
      }
      previous = placed.length;
      placed.push({ entry, sep });
      removedSep = null;
      sepAfter = entry.block ? entry.block.sep : sepAfter;
    }
    const lines: OutLine[] = [...c.lead];
    const blocks: BlockShape[] = [];
    let last = -1;
    for (const { entry, sep } of placed) {
      if (entry.lines.length === 0) {
        blocks.push({ lines: 0, sep: 0, nodes: entry.nodes.length, synthetic: true });
        continue;
      }
      // Every shape is made here, so it is set in place: a copy per block costs a long note's save dearly.
      if (last >= 0) blocks[last].sep = sep.length;
      for (const line of sep) lines.push(line);
      for (const line of entry.lines) lines.push(line);
      last = blocks.length;
      blocks.push(this.blockShape(entry));
    }
    const trailing = removedSep ?? sepAfter;
    if (previous !== null && trailing) {
      for (const line of trailing) lines.push(line);
      if (last >= 0) blocks[last].sep = trailing.length;
    }
    const { lead: _lead, blocks: _blocks, ...container } = c;
    return { lines, shape: { container, lead: c.lead.length, blocks } };
  }

  /**
   * Whether a list new in an item of a tight list stands right below the item's text, as the
   * converter writes it: a blank line there would make the list around loose.
   */
  private belowItemText(c: Container, before: Entry, after: Entry): boolean {
    const list = this.around[this.around.length - 2];
    if (c.kind !== 'item' || list?.kind !== 'list' || list.loose) return false;
    return before.nodes.length === 1 && before.nodes[0].type.name === 'paragraph' && after.nodes.length > 0 && startsBelowText(after.nodes[0]);
  }

  /** How two blocks read where they meet, with `sep` between them (see `Meeting`). */
  private meeting(c: Container, before: Entry, after: Entry, sep: readonly OutLine[], removedBetween: boolean, parent: NodeType): Meeting {
    if (before.kind !== 'written' && after.kind !== 'written' && !removedBetween) return 'as read';
    // Only the note's own blocks are read back here; a container's, with the whole block.
    if (c.kind !== 'doc') return 'unchecked';
    const apart = this.readApart(before, sep, after, parent);
    if (apart !== false) return apart ? 'apart' : 'unchecked';
    if (!hasBlank(sep) && this.readApart(before, withBlank(sep), after, parent)) return 'apart with a blank line';
    if (endOneAnother(before, after) && this.readApart(before, withListEnd(sep), after, parent)) return 'apart with a comment';
    return 'as one';
  }

  private blockShape(entry: Entry): BlockShape {
    const { block } = entry;
    // What shows nothing now has no nodes, also the definitions of a block taken out.
    const nodes = entry.nodes.length;
    // Kept, or hidden as read: the block itself, with the separator it now has.
    if (block && entry.lines === block.lines) return { lines: entry.lines.length, sep: 0, nodes, kept: nodes === block.nodes ? block : { ...block, nodes } };
    return {
      lines: entry.lines.length,
      sep: 0,
      nodes,
      ...(entry.inner && { inner: entry.inner }),
      ...(block?.defs && { defs: block.defs }),
      ...(entry.item && { item: entry.item }),
      ...(entry.html && { html: true }),
      ...(entry.reader && { reader: entry.reader }),
    };
  }

  /** Whether two blocks that meet only now, with `sep` between them, still read as the two; null when too large to check. */
  private readApart(before: Entry, sep: readonly Line[], after: Entry, parent: NodeType): boolean | null {
    const text = textOf([...before.lines, ...sep, ...after.lines]);
    if (text.length > CHECKED_SIZE) return null;
    const together = this.io.toNodes(text, this.links);
    if (this.readsAs(together, Fragment.fromArray([...before.nodes, ...after.nodes]), parent)) return true;
    // What one of them reads as alone (a break the converter cannot write where it stands) is
    // no matter of where the two meet: writing the other anew would not mend it.
    const alone = (entry: Entry) => this.io.toNodes(textOf(entry.lines), this.links);
    return this.io.same(withoutBlankParagraphs(together), withoutBlankParagraphs(alone(before).append(alone(after))));
  }
}

const OPENING_FENCE = /^( {0,3})(`{3,}|~{3,})/;

/** A fenced code block's entry with the closing fence it lacks; null for any other. */
function withFenceClosed(entry: Entry): Entry | null {
  const lines = entry.lines;
  const fence = OPENING_FENCE.exec(lines[0]?.text ?? '');
  if (!fence || entry.nodes.length !== 1 || entry.nodes[0].type.name !== 'codeBlock') return null;
  const closing = new RegExp(`^ {0,3}${fence[2][0]}{${fence[2].length},}[ \\t]*$`);
  if (lines.length > 1 && closing.test(lines[lines.length - 1].text)) return null;
  const last = lines[lines.length - 1];
  return { ...entry, kind: 'written', edited: true, lines: [...lines, editedLine(fence[1] + fence[2], last.end)] };
}

/** A block's link definitions, after it where it is written anew. */
function defsAfter(block: SourceBlock | undefined, end: string): OutLine[] {
  return block?.defs?.length ? [freshLine('', end), ...definitionLines(block.defs, end)] : [];
}

/** The outline of what was written: `shape` over its final lines, from `at` on. */
export function outlineOf(shape: Shape, lines: readonly Line[], at = 0): Container {
  let i = at;
  const lead = lines.slice(i, (i += shape.lead));
  const blocks = shape.blocks.map((b): SourceBlock => {
    const start = i;
    const own = lines.slice(i, (i += b.lines));
    const sep = lines.slice(i, (i += b.sep));
    if (b.kept) return { ...b.kept, sep };
    const block: SourceBlock = { lines: own, sep, nodes: b.nodes };
    if (b.synthetic) block.synthetic = true;
    if (b.inner) block.inner = outlineOf(b.inner, lines, start);
    if (b.defs) block.defs = b.defs;
    if (b.item) block.item = b.item;
    if (b.html) block.html = true;
    if (b.reader) block.reader = [...b.reader];
    return block;
  });
  return { ...shape.container, lead, blocks };
}
