// The open note's body as it stands in its file, and which of its lines each block of the
// editor's document came from. A save writes the lines of every block the user left alone as
// they were read, and only what changed through the converter: the file is the user's, and many
// keep it in a repository or a synced folder where every line rewritten is a change.
import { Fragment, type Node as DocNode, type NodeType } from '@tiptap/pm/model';
import { matchChildren } from './blockMatch';
import { lineEndOf, type Line } from './sourceLines';
import { outlineBody, readBody, type BodyReading, type Container, type ItemMarker, type Links, type SourceBlock } from './sourceOutline';

/** What the source needs of the editor: the converter, and a reader to check what it wrote. */
export interface SourceIO {
  /** The Markdown of nodes written anew. */
  toMarkdown(nodes: Fragment, links: Links): string;
  /** The nodes a piece of Markdown opens to. */
  toNodes(markdown: string, links: Links): Fragment;
  /** Whether two runs of nodes read the same to the user. */
  same(a: Fragment, b: Fragment): boolean;
}

/** How the editor read the HTML it was given: see `parseNoteHtmlGroups`. */
export interface ReadGroups {
  cuts: boolean[];
  counts: number[];
}

/** A line written anew: it gets the markers of the containers it stands in, then a line end. */
interface OutLine extends Line {
  fresh?: boolean;
}

interface Written {
  lines: OutLine[];
  container: Container;
}

// A top-level block written through its own blocks is read back before it is trusted, up to this size.
const CHECKED_SIZE = 16 * 1024;

const fresh = (text: string): OutLine => ({ text, end: '', fresh: true });
const freshLines = (markdown: string): OutLine[] => (markdown === '' ? [] : markdown.split('\n').map(fresh));
const defLines = (defs: readonly string[]): OutLine[] => (defs.length ? [fresh(''), ...defs.flatMap((def) => def.split('\n').map(fresh))] : []);

// --- list markers ------------------------------------------------------------------------------

const LIST_MARKER = /^([ ]*)(?:([-*+])|(\d{1,9})([.)]))([ \t]*)(?:\[([ xX])\]([ \t]*))?$/;

interface Marker {
  lead: string;
  bullet?: string;
  number?: number;
  delimiter: string;
  space: string;
  /** A task item's box: ticked or not. */
  box?: boolean;
  boxSpace: string;
}

function parseMarker(marker: string): Marker | null {
  const m = LIST_MARKER.exec(marker);
  if (!m) return null;
  // A tab after a marker counts to the next tab stop: one blank says the same plainly.
  const blank = (space: string | undefined) => (!space || space.includes('\t') ? ' ' : space);
  return {
    lead: m[1],
    bullet: m[2],
    number: m[3] === undefined ? undefined : Number(m[3]),
    delimiter: m[4] ?? '',
    space: blank(m[5]),
    box: m[6] === undefined ? undefined : m[6] !== ' ',
    boxSpace: blank(m[7]),
  };
}

function markerText(marker: Marker, number: number | undefined, checked: boolean | undefined): string {
  const head = marker.bullet ?? `${number ?? marker.number ?? 1}${marker.delimiter}`;
  const box = checked === undefined ? '' : `${checked ? '[x]' : '[ ]'}${marker.boxSpace}`;
  return `${marker.lead}${head}${marker.space}${box}`;
}

/** The indent of an item's further lines: the width of its marker without the box. */
const indentOf = (marker: Marker) => ' '.repeat(markerText(marker, undefined, undefined).length);

/** Gives a container's fresh lines its markers: the first line its marker, the others its indent. */
function markLines(lines: OutLine[], marker: string, indent: string): void {
  lines.forEach((line, i) => {
    if (!line.fresh) return;
    const before = i === 0 ? marker : indent;
    line.text = line.text === '' ? before.trimEnd() : before + line.text;
  });
}

// --- matching a container's blocks against the nodes that stand there now ----------------------

interface Entry {
  kind: 'kept' | 'hidden' | 'written' | 'removed';
  /** The block it stands for in the base, when it has one. */
  block?: SourceBlock;
  lines: OutLine[];
  nodes: DocNode[];
  inner?: Container;
  item?: ItemMarker;
}

interface Matched {
  entries: Entry[];
  /** The first child of the base a block became. */
  startOf(block: SourceBlock): number;
}

const LIST_NODES = new Set(['bulletList', 'orderedList', 'taskList']);
const isEmptyParagraph = (node: DocNode) => node.type.name === 'paragraph' && node.childCount === 0;

/** Lines written anew that end where they end, whatever follows: a heading's line, a fenced code block. */
function endsOnItsOwn(lines: readonly Line[]): boolean {
  const first = lines[0]?.text ?? '';
  if (lines.length === 1) return /^#{1,6} /.test(first);
  const fence = /^`{3,}/.exec(first)?.[0];
  return fence !== undefined && lines[lines.length - 1].text === fence;
}

/** A list that may stand right below a line of text: one whose first item has text, and, numbered, starts at 1. */
function startsBelowText(list: DocNode): boolean {
  if (!LIST_NODES.has(list.type.name) || (list.type.name === 'orderedList' && Number(list.attrs.start ?? 1) !== 1)) return false;
  const first = list.firstChild?.firstChild;
  return first?.type.name === 'paragraph' && first.childCount > 0;
}

/**
 * The container's blocks against the children of `now`: a block whose nodes are all still there,
 * in order, is kept; the nodes between two kept blocks take the place of the blocks between them,
 * one for one where the counts agree (each then `pair`ed), else together in the first one's place.
 */
function matchBlocks(c: Container, base: DocNode, now: DocNode): Matched | null {
  let total = 0;
  for (const block of c.blocks) total += block.nodes;
  if (total !== base.childCount) return null;
  const match = matchChildren(base, now);
  const nowOf = new Array<number>(base.childCount).fill(-1);
  match.forEach((b, n) => {
    if (b >= 0) nowOf[b] = n;
  });
  const starts = new Map<SourceBlock, number>();
  let at = 0;
  const kept = c.blocks.map((block) => {
    const start = at;
    at += block.nodes;
    starts.set(block, start);
    // The editor's own last paragraph has no lines to keep: written anew where it no longer ends the note.
    if (block.nodes === 0 || block.synthetic) return false;
    const first = nowOf[start];
    for (let i = 0; i < block.nodes; i++) if (first < 0 || nowOf[start + i] !== first + i) return false;
    return true;
  });
  const children: DocNode[] = [];
  now.forEach((child) => children.push(child));
  const entries: Entry[] = [];
  let next = 0;
  let gap: SourceBlock[] = [];
  const startOf = (block: SourceBlock) => starts.get(block) ?? 0;
  const baseOf = (block: SourceBlock) => base.child(startOf(block));
  const flush = (end: number) => {
    gapEntries(c, gap, children.slice(next, end), entries, end === children.length, baseOf);
    gap = [];
  };
  c.blocks.forEach((block, i) => {
    if (!kept[i]) {
      gap.push(block);
      return;
    }
    const first = nowOf[startOf(block)];
    flush(first);
    entries.push({ kind: 'kept', block, lines: block.lines, nodes: children.slice(first, first + block.nodes), inner: block.inner, item: block.item });
    next = first + block.nodes;
  });
  flush(children.length);
  return { entries, startOf };
}

// Gaps up to this many pairs of a block and a node are paired by their kinds throughout; in
// larger ones each block takes the next node of its kind.
const PAIRED_GAP = 4096;

/** For each block of a gap (given by its node's kind), the node it became, or -1 for one gone. */
function pairByKind(kinds: readonly NodeType[], nodes: readonly DocNode[]): number[] {
  const targets = new Array<number>(kinds.length).fill(-1);
  const width = nodes.length + 1;
  if (kinds.length * nodes.length > PAIRED_GAP) {
    let n = 0;
    kinds.forEach((kind, i) => {
      let at = n;
      while (at < nodes.length && nodes[at].type !== kind) at += 1;
      if (at < nodes.length) targets[i] = at;
      n = targets[i] < 0 ? n : at + 1;
    });
    return targets;
  }
  // The most pairs of one kind in order from each block and node on.
  const most = new Uint16Array((kinds.length + 1) * width);
  for (let i = kinds.length - 1; i >= 0; i--) {
    for (let j = nodes.length - 1; j >= 0; j--) {
      const at = i * width + j;
      most[at] = kinds[i] === nodes[j].type ? most[at + width + 1] + 1 : Math.max(most[at + width], most[at + 1]);
    }
  }
  for (let i = 0, j = 0; i < kinds.length && j < nodes.length; ) {
    const at = i * width + j;
    if (kinds[i] === nodes[j].type) targets[i++] = j++;
    else if (most[at + width] >= most[at + 1]) i++;
    else j++;
  }
  return targets;
}

function gapEntries(
  c: Container,
  blocks: SourceBlock[],
  nodes: DocNode[],
  entries: Entry[],
  last: boolean,
  baseOf: (block: SourceBlock) => DocNode,
): void {
  const hidden = (block: SourceBlock): Entry => ({ kind: 'hidden', block, lines: block.lines, nodes: [] });
  // A block taken out keeps its link definitions: other blocks may use them.
  const removed = (block: SourceBlock): Entry =>
    block.defs?.length ? { kind: 'hidden', block, lines: defLines(block.defs).slice(1), nodes: [] } : { kind: 'removed', block, lines: [], nodes: [] };
  let tail: DocNode[] = [];
  if (last && c.kind === 'doc') {
    // Empty paragraphs at the end of the note are the editor's, not the user's: nothing is written for them.
    let cut = nodes.length;
    while (cut > 0 && isEmptyParagraph(nodes[cut - 1])) cut -= 1;
    tail = nodes.slice(cut);
    nodes = nodes.slice(0, cut);
    blocks = blocks.filter((block) => !block.synthetic);
  }
  const visible = blocks.filter((block) => block.nodes > 0);
  if (visible.length === 0) {
    // Inserted after the block before the gap; what shows nothing stays where it was.
    if (nodes.length) entries.push({ kind: 'written', lines: [], nodes });
    for (const block of blocks) entries.push(hidden(block));
  } else if (visible.every((block) => block.nodes === 1)) {
    // One for one where the counts agree; else the blocks and nodes are paired by their kind, the
    // most pairs in order, the nodes before a block's own standing before it.
    const lastVisible = blocks.lastIndexOf(visible[visible.length - 1]);
    const targets = visible.length === nodes.length ? visible.map((_, i) => i) : pairByKind(visible.map((block) => baseOf(block).type), nodes);
    let n = 0;
    let v = 0;
    blocks.forEach((block, i) => {
      if (block.nodes === 0) return entries.push(hidden(block));
      const at = targets[v++];
      if (at < 0) return entries.push(removed(block));
      if (at > n) entries.push({ kind: 'written', lines: [], nodes: nodes.slice(n, at) });
      entries.push({ kind: 'written', block, lines: [], nodes: [nodes[at]] });
      n = at + 1;
      if (i === lastVisible && n < nodes.length) {
        entries.push({ kind: 'written', lines: [], nodes: nodes.slice(n) });
        n = nodes.length;
      }
    });
    if (n < nodes.length) entries.push({ kind: 'written', lines: [], nodes: nodes.slice(n) });
  } else {
    let placed = false;
    for (const block of blocks) {
      if (block.nodes === 0) {
        entries.push(hidden(block));
      } else if (!placed && nodes.length) {
        placed = true;
        // The definitions of every block this run replaces stay with it.
        const defs = visible.flatMap((other) => other.defs ?? []);
        entries.push({ kind: 'written', block: defs.length ? { ...block, defs } : block, lines: [], nodes });
      } else {
        entries.push(removed(block));
      }
    }
  }
  if (tail.length) entries.push({ kind: 'written', lines: [], nodes: tail });
}

// --- writing -------------------------------------------------------------------------------------

class Writer {
  constructor(
    private readonly io: SourceIO,
    private readonly links: Links,
  ) {}

  private markdown(nodes: Fragment): OutLine[] {
    return freshLines(this.io.toMarkdown(nodes, this.links));
  }

  /** A container's lines for its node `now`; null when its blocks cannot stand as read. */
  container(c: Container, base: DocNode, now: DocNode): Written | null {
    const matched = matchBlocks(c, base, now);
    if (!matched) return null;
    const { entries, startOf } = matched;
    for (const entry of entries) {
      if (entry.kind !== 'written' || c.kind === 'list') continue;
      // The tail of empty paragraphs at the end of a note has no lines.
      if (!entry.block && c.kind === 'doc' && entry.nodes.every(isEmptyParagraph) && entry === entries[entries.length - 1]) continue;
      this.writeBlock(c, entry, base, startOf);
    }
    if (c.kind === 'list') this.writeItems(c, entries, base, now, startOf);
    const written = this.join(c, entries);
    if (c.kind === 'item') {
      if (!this.markItem(c, written.lines, now)) return null;
    } else if (c.kind === 'quote') {
      markLines(written.lines, c.marker, c.indent);
    }
    return written;
  }

  /** A block of a note, quote or item written anew: through its own blocks when it can, else converted. */
  private writeBlock(c: Container, entry: Entry, base: DocNode, startOf: (block: SourceBlock) => number): void {
    const { block } = entry;
    if (block?.inner && entry.nodes.length === 1) {
      const before = base.child(startOf(block));
      const inner = this.through(block.inner, before, entry.nodes[0], c.kind === 'doc');
      if (inner) {
        entry.lines = inner.lines;
        entry.inner = inner.container;
        return;
      }
    }
    entry.lines = [...this.markdown(Fragment.fromArray(entry.nodes)), ...defLines(block?.defs ?? [])];
  }

  /** A block through its own blocks; at the top, read back and compared before it is trusted. */
  private through(inner: Container, before: DocNode, now: DocNode, check: boolean): Written | null {
    if (before.type !== now.type) return null;
    if (inner.kind === 'list' && JSON.stringify(before.attrs) !== JSON.stringify(now.attrs)) return null;
    const written = this.container(inner, before, now);
    if (!written || !check) return written;
    const text = written.lines.map((line) => line.text).join('\n');
    if (text.length > CHECKED_SIZE) return written;
    return this.io.same(this.io.toNodes(text, this.links), Fragment.from(now)) ? written : null;
  }

  /** The items of a list written anew: each with its own marker, or the marker of the item before it. */
  private writeItems(c: Container, entries: Entry[], base: DocNode, now: DocNode, startOf: (block: SourceBlock) => number): void {
    const ordered = now.type.name === 'orderedList';
    const start = Number(now.attrs.start ?? 1);
    const template = c.blocks.map((block) => block.item && parseMarker(block.item.marker)).find(Boolean) ?? parseMarker('- ')!;
    let previous: Marker | null = null;
    let number = start - 1;
    let first = true;
    for (const entry of entries) {
      if (entry.kind === 'removed' || entry.kind === 'hidden') continue;
      const own = entry.block?.item ? parseMarker(entry.block.item.marker) : null;
      if (entry.kind === 'kept') {
        // An ordered list's first item gives its start: an item that comes first only now is
        // written with the start the editor holds.
        if (first && ordered && own && own.number !== start && entry.item) {
          entry.lines = [fresh(markerText(own, start, own.box) + entry.item.firstText), ...entry.lines.slice(1)];
          entry.kind = 'written';
        }
        previous = own ?? previous;
        number = first && ordered ? start : own?.number ?? number + 1;
        first = false;
        continue;
      }
      const lines: OutLine[] = [];
      entry.nodes.forEach((node, i) => {
        const mine = i === 0 ? own : null;
        const marker = mine ?? previous ?? template;
        number = first && ordered ? start : mine?.number ?? number + 1;
        const checked = node.type.name === 'taskItem' ? Boolean(node.attrs.checked) : undefined;
        const text = markerText(marker, ordered ? number : undefined, checked);
        const block = i === 0 ? entry.block : undefined;
        // Through its own blocks, when its marker stays as read.
        const renumbered = ordered && mine?.number !== number;
        const inner = block?.inner && !renumbered ? this.through(block.inner, base.child(startOf(block)), node, false) : null;
        let itemLines: OutLine[];
        if (inner) {
          itemLines = inner.lines;
          entry.inner = inner.container;
          entry.item = block!.item;
        } else {
          itemLines = [...this.itemContent(node, c.loose), ...defLines(block?.defs ?? [])];
          if (itemLines.length === 0) itemLines.push(fresh(''));
          markLines(itemLines, text, indentOf(marker));
          if (i === 0) entry.item = { marker: text, firstText: itemLines[0].text.slice(text.length) };
        }
        if (i > 0 && c.loose) lines.push(fresh(''));
        lines.push(...itemLines);
        previous = marker;
        first = false;
      });
      entry.lines = lines;
    }
  }

  /**
   * An item's content written anew. In a tight list, a list under the item's text stands right
   * below it, as the converter writes a whole list: a blank line there would make the list loose.
   */
  private itemContent(node: DocNode, loose: boolean | undefined): OutLine[] {
    const lines = this.markdown(node.content);
    if (loose || node.childCount !== 2 || node.child(0).type.name !== 'paragraph' || !startsBelowText(node.child(1))) return lines;
    const blank = lines.findIndex((line) => line.text === '');
    if (blank > 0 && lines[blank + 1] && lines[blank + 1].text !== '') lines.splice(blank, 1);
    return lines;
  }

  /** An item's lines begin with its marker line as read, or with a line written anew that gets its marker. */
  private markItem(c: Container, lines: OutLine[], now: DocNode): boolean {
    const first = lines[0];
    if (!first) return false;
    const checked = c.checked === undefined ? undefined : Boolean(now.attrs.checked);
    if (!first.fresh) {
      if (first !== (c.lead[0] ?? c.blocks[0]?.lines[0])) return false;
      // The box changed: the line is written again, with its text as read.
      if (checked !== c.checked) {
        if (c.firstText === undefined) return false;
        lines[0] = fresh(c.firstText);
      }
    }
    const marker = parseMarker(c.marker);
    markLines(lines, marker && checked !== undefined ? markerText(marker, undefined, checked) : c.marker, c.indent);
    return true;
  }

  /** The entries' lines with the separators between them, and the container they now make. */
  private join(c: Container, entries: Entry[]): Written {
    const placed: { entry: Entry; sep: OutLine[] }[] = [];
    const blocks: SourceBlock[] = [];
    let previous: Entry | undefined;
    // The separator after the last block placed, as read, and the one after blocks removed since.
    let sepAfter: Line[] | null = null;
    let removedSep: Line[] | null = null;
    const hasBlank = (sep: readonly Line[]) => sep.some((line) => /^[ \t>]*$/.test(line.text));
    for (const entry of entries) {
      if (entry.kind === 'removed') {
        if (previous) removedSep = entry.block!.sep;
        continue;
      }
      if (entry.lines.length === 0) {
        // Nodes without lines of their own: the paragraphs the editor ends a note with.
        if (entry.nodes.length) placed.push({ entry, sep: [] });
        continue;
      }
      let sep: OutLine[] = [];
      if (previous) {
        const read = entry.block ? (removedSep && !(sepAfter && hasBlank(sepAfter)) ? removedSep : sepAfter) : null;
        sep = read ?? (c.kind !== 'list' || c.loose ? [fresh('')] : []);
        const fresh_ = entry.kind === 'written' || previous.kind === 'written' || removedSep !== null;
        let apart = fresh_ && c.kind === 'doc' ? this.readApart(previous, sep, entry) : null;
        if (apart === false && !hasBlank(sep) && this.readApart(previous, [...sep, fresh('')], entry)) {
          // A blank line between them is all they need: neither is written anew for it.
          sep = [...sep, fresh('')];
          apart = true;
        }
        if (apart === false) {
          // Blocks that meet only now and read as one (two indented code blocks, a line under a
          // paragraph): the later one, or else the earlier, is written anew.
          const target = entry.kind !== 'written' && entry.nodes.length ? entry : previous.kind !== 'written' && previous.nodes.length ? previous : null;
          if (target) {
            target.lines = [...this.markdown(Fragment.fromArray(target.nodes)), ...defLines(target.block?.defs ?? [])];
            target.kind = 'written';
            delete target.inner;
            const before = placed.findIndex((p) => p.entry === target);
            if (before > 0 && !hasBlank(placed[before].sep)) placed[before].sep = [...placed[before].sep, fresh('')];
          }
        }
        const touched = entry.kind === 'written' || previous.kind === 'written';
        const listFollows = entry.nodes.length > 0 && LIST_NODES.has(entry.nodes[0].type.name);
        // Two blocks that read apart as they meet keep the lines read between them: a heading
        // over its text stays without a blank line. Not after a block written anew that could
        // run on past the next one (raw HTML ends only at a blank line): only a heading or a
        // fenced code block of the converter's ends on its own line.
        const keptApart = read !== null && apart === true && (previous.kind !== 'written' || endsOnItsOwn(previous.lines));
        if (touched && c.kind !== 'list' && !listFollows && !keptApart && !hasBlank(sep)) sep = [...sep, fresh('')];
      }
      placed.push({ entry, sep });
      previous = entry;
      removedSep = null;
      sepAfter = entry.block ? entry.block.sep : sepAfter;
    }
    const lines: OutLine[] = [...c.lead];
    let last = -1;
    for (const { entry, sep } of placed) {
      if (entry.lines.length === 0) {
        blocks.push({ lines: [], sep: [], nodes: entry.nodes.length, synthetic: true });
        continue;
      }
      if (last >= 0) blocks[last] = { ...blocks[last], sep };
      lines.push(...sep, ...entry.lines);
      last = blocks.length;
      blocks.push({
        lines: entry.lines,
        sep: [],
        nodes: entry.nodes.length || (entry.block?.nodes ?? 0),
        ...(entry.inner && { inner: entry.inner }),
        ...(entry.block?.defs && { defs: entry.block.defs }),
        ...(entry.item && { item: entry.item }),
      });
    }
    const trailing = removedSep ?? sepAfter;
    if (previous && trailing) {
      lines.push(...trailing);
      if (last >= 0) blocks[last] = { ...blocks[last], sep: trailing };
    }
    return { lines, container: { ...c, blocks } };
  }

  /** Whether two blocks that meet only now, with `sep` between them, still read as the two; null when too large to check. */
  private readApart(before: Entry, sep: readonly Line[], after: Entry): boolean | null {
    const text = [...before.lines, ...sep, ...after.lines].map((line) => line.text).join('\n');
    if (text.length > CHECKED_SIZE) return null;
    const together = this.io.toNodes(text, this.links);
    if (this.io.same(together, Fragment.fromArray([...before.nodes, ...after.nodes]))) return true;
    // What one of them reads as alone (a break the converter cannot write where it stands) is
    // no matter of where the two meet: writing the other anew would not mend it.
    const alone = (entry: Entry) => this.io.toNodes(entry.lines.map((line) => line.text).join('\n'), this.links);
    return this.io.same(together, alone(before).append(alone(after)));
  }
}

// --- the open note's source --------------------------------------------------------------------

export interface SourceSave {
  body: string;
  /** Makes what was written the base of the next save, once the file holds it. */
  commit(): void;
}

/** How long after the note is shown its outline waits, leaving the next frames to the page. */
const OUTLINE_DELAY_MS = 250;

export class NoteSource {
  private outline: Container | null = null;
  /** The document as loaded and how it was read, until the outline is made from them. */
  private loaded: { doc: DocNode; groups: ReadGroups } | null = null;
  private base: DocNode | null = null;
  private io: SourceIO | null = null;

  private constructor(
    /** The body as last read or written. */
    public body: string,
    private readonly reading: BodyReading | null,
  ) {}

  static read(body: string): NoteSource {
    let reading: BodyReading | null = null;
    try {
      reading = readBody(body);
    } catch (error) {
      console.error('Failed to read the note body:', error);
    }
    return new NoteSource(body, reading);
  }

  /** The HTML the editor loads, with boundaries between the top-level blocks; null to load it whole. */
  get editorHtml(): string | null {
    return this.reading?.editorHtml ?? null;
  }

  get html(): string | null {
    return this.reading?.html ?? null;
  }

  get boundary(): string {
    return this.reading?.boundary ?? '';
  }

  get boundaries(): number {
    return this.reading?.boundaries ?? 0;
  }

  /** Whether a save can write the note block by block. */
  get bound(): boolean {
    return this.outlined() !== null;
  }

  /**
   * Ties the body to the document the editor loaded from `editorHtml`, read in `groups`. Which
   * lines each block came from is worked out after the note opens, or by the first save if sooner.
   */
  bind(doc: DocNode, groups: ReadGroups | null, io: SourceIO): void {
    this.base = doc;
    this.io = io;
    this.outline = null;
    const loaded = this.reading && groups ? { doc, groups } : null;
    this.loaded = loaded;
    // Worked out a moment after the note is on screen, so that neither the opening nor the first
    // save waits on it. The page's idle callback may be a plain timer, which would run before the paint.
    if (loaded && typeof requestIdleCallback === 'function') {
      const prepare = () => void (this.loaded === loaded && this.outlined());
      requestAnimationFrame(() => setTimeout(() => requestIdleCallback(prepare), OUTLINE_DELAY_MS));
    }
  }

  private outlined(): Container | null {
    const { loaded, reading } = this;
    if (!loaded || !reading) return this.outline;
    this.loaded = null;
    try {
      this.outline = outlineBody(reading, loaded.groups.cuts, loaded.groups.counts, loaded.doc, (text) => this.io!.toNodes(text, reading.links));
    } catch (error) {
      console.error('Failed to map the note body:', error);
    }
    return this.outline;
  }

  /** The body to write for the document `doc`; null when it cannot be written block by block. */
  write(doc: DocNode): SourceSave | null {
    const { base, io } = this;
    if (base && (doc === base || doc.eq(base))) return { body: this.body, commit: () => void (this.base = doc) };
    const outline = this.outlined();
    if (!outline || !base || !io) return null;
    const links = this.reading?.links ?? {};
    const written = new Writer(io, links).container(outline, base, doc);
    if (!written) return null;
    const lines = this.reading?.lines ?? [];
    const end = lineEndOf(lines);
    const finalEnd = lines.length === 0 || lines[lines.length - 1].end !== '';
    let body = '';
    written.lines.forEach((line, i) => {
      if (line.fresh) {
        line.end = end;
        delete line.fresh;
      }
      const last = i === written.lines.length - 1;
      body += line.text + (last ? (finalEnd ? line.end || end : '') : line.end || end);
    });
    return {
      body,
      commit: () => {
        this.body = body;
        this.base = doc;
        this.outline = written.container;
      },
    };
  }
}
