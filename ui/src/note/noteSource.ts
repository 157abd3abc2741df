// The open note's body as it stands in its file, and which of its lines each block of the
// editor's document came from. A save writes the lines of every block the user left alone as
// they were read, and only what changed through the converter: the file is the user's, and many
// keep it in a repository or a synced folder where every line rewritten is a change.
import type { Node as DocNode, NodeType } from '@tiptap/pm/model';
import { isEmptyParagraph } from './blockPlacement';
import { markOf } from './byteOrderMark';
import { commonLineEnd, type Line } from './sourceLines';
import { outlineBody, readBody, type BodyReading, type Container } from './sourceOutline';
import { outlineOf, Writer, type Artefacts, type SourceIO } from './sourceWriter';

export type { SourceIO } from './sourceWriter';

/** How the editor read the HTML it was given: see `parseNoteHtmlGroups`. */
export interface ReadGroups {
  cuts: boolean[];
  counts: number[];
}

export interface SourceSave {
  body: string;
  /** Makes what was written the base of the next save, once the file holds it. */
  commit(): void;
}

/** The empty paragraphs of a document as the editor loaded it, with where each stands: the editor's, never the note's. */
function emptyParagraphs(doc: DocNode): Artefacts {
  const found = new Map<DocNode, { parent: NodeType; next: NodeType | null }>();
  const visit = (parent: DocNode) =>
    parent.forEach((node, _offset, i) => {
      if (isEmptyParagraph(node)) found.set(node, { parent: parent.type, next: parent.maybeChild(i + 1)?.type ?? null });
      else if (!node.isTextblock) visit(node);
    });
  visit(doc);
  return found;
}

export class NoteSource {
  /** The document the body was last read into or written from: what a save compares the editor's with. */
  private base: DocNode | null = null;
  /** The converter and reader of the editor the body is tied to. */
  private io: SourceIO | null = null;
  /** The document as loaded and how it was read, until the outline is made from them. */
  private loaded: { doc: DocNode; groups: ReadGroups } | null = null;
  /** Which lines of the body each block of `base` came from; null until made, or where it cannot be. */
  private outline: Container | null = null;
  /** The empty paragraphs the editor added on loading: never written. */
  private artefacts: Artefacts = new Map();

  private constructor(
    /** The body as last read or written, a byte-order mark included. */
    public body: string,
    /** A byte-order mark the body starts with: read apart from it, and written first again. */
    private readonly mark: string,
    private readonly reading: BodyReading | null,
  ) {}

  static read(body: string): NoteSource {
    const mark = markOf(body);
    let reading: BodyReading | null = null;
    try {
      reading = readBody(body.slice(mark.length));
    } catch (error) {
      console.error('Failed to read the note body:', error);
    }
    return new NoteSource(body, mark, reading);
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
    return this.prepare() !== null;
  }

  /**
   * Ties the body to the document the editor loaded from `editorHtml`, read in `groups`. Which
   * lines each block came from is worked out by `prepare`, which the editor asks for once the
   * note is on screen, or by the first save if sooner.
   */
  bind(doc: DocNode, groups: ReadGroups | null, io: SourceIO): void {
    this.base = doc;
    this.io = io;
    this.outline = null;
    this.loaded = this.reading && groups ? { doc, groups } : null;
  }

  /** Works out which lines each block came from, once; the outline, or null where it cannot be made. */
  prepare(): Container | null {
    const { loaded, reading, io } = this;
    if (!loaded || !reading || !io) return this.outline;
    this.loaded = null;
    this.artefacts = emptyParagraphs(loaded.doc);
    try {
      this.outline = outlineBody(reading, loaded.groups.cuts, loaded.groups.counts, loaded.doc, (text) => io.toNodes(text, reading.links));
    } catch (error) {
      console.error('Failed to map the note body:', error);
    }
    return this.outline;
  }

  /** The body to write for the document `doc`; null when it cannot be written block by block. */
  write(doc: DocNode): SourceSave | null {
    const { base, io } = this;
    if (base && (doc === base || doc.eq(base))) return { body: this.body, commit: () => void (this.base = doc) };
    const outline = this.prepare();
    if (!outline || !base || !io) return null;
    const written = new Writer(io, this.reading?.links ?? {}, this.artefacts).container(outline, base, doc);
    if (!written) return null;
    const read = this.reading?.lines ?? [];
    const end = commonLineEnd(read);
    // Lines written anew take the line end of the block they replace, else the note's own.
    const lines: Line[] = written.lines.map((line) => (line.fresh ? { text: line.text, end: line.end || end } : line.edited ? { text: line.text, end: line.end } : line));
    const finalEnd = read.length === 0 || read[read.length - 1].end !== '';
    let body = this.mark;
    lines.forEach((line, i) => {
      body += line.text + (i < lines.length - 1 || finalEnd ? line.end || end : '');
    });
    return {
      body,
      commit: () => {
        this.body = body;
        this.base = doc;
        this.outline = outlineOf(written.shape, lines);
      },
    };
  }
}
