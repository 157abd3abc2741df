// The open note's file as the page last read or wrote it: what a save writes in place, compares
// the file with, and checks it against by its digest. It changes only through its own methods.
import type { Node as DocNode } from '@tiptap/pm/model';
import {
  defaultFrontmatter,
  isLockedBlock,
  isPlaceholderTitle,
  noteFileParts,
  parseFrontmatter,
  splitNoteFile,
  titleFromPath,
  type Frontmatter,
  type NoteFileParts,
} from '../note/frontmatter';
import { markdownToEditorHtml } from '../note/markdownToHtml';
import type { JoinBase } from '../note/blockMerge';
import { NoteSource } from '../note/noteSource';
import { prepareFileJoin } from './outsideChanges';
import { sha256Hex } from './textDigest';

export class OpenedNoteFile {
  private textRead: string;
  private partsRead: NoteFileParts | null;
  private titleRead: string;
  private doc: DocNode | undefined;
  private digestOf: { text: string; hex: Promise<string> } | null = null;
  private joinOf: { text: string; base: JoinBase } | null = null;
  private readonly writeListeners = new Set<() => void>();

  private constructor(
    text: string,
    title: string,
    /** Its body tied to the editor's document; null for a note the program just created. */
    readonly source: NoteSource | null,
    /** The editor HTML the note opened with. */
    readonly openedHtml: string,
  ) {
    this.textRead = text;
    this.partsRead = noteFileParts(text);
    this.titleRead = title;
  }

  /** Reads the body for a join from the file as it is now, for a save that finds the file changed; the editor asks for it when the page is idle. */
  prepareJoin(): void {
    const text = this.textRead;
    if (this.joinOf?.text !== text) this.joinOf = { text, base: prepareFileJoin(text) };
  }

  /** The body read for a join from the file as it is now, where it was. */
  get preparedJoin(): JoinBase | null {
    return this.joinOf?.text === this.textRead ? this.joinOf.base : null;
  }

  /** Calls `listener` after each write of the page, which gives the next join a new base; answers how to stop. */
  onWritten(listener: () => void): () => void {
    this.writeListeners.add(listener);
    return () => void this.writeListeners.delete(listener);
  }

  /** A note read from its file at `path`, with what the page shows of it. */
  static read(path: string, text: string): { file: OpenedNoteFile; frontmatter: Frontmatter; body: string; html: string; locked: boolean } {
    const { block, body } = splitNoteFile(text);
    const read = block === null ? defaultFrontmatter() : parseFrontmatter(block);
    const title = isPlaceholderTitle(read.title) ? titleFromPath(path) : read.title;
    const source = NoteSource.read(body);
    const html = source.html ?? markdownToEditorHtml(body);
    return { file: new OpenedNoteFile(text, title, source, html), frontmatter: { ...read, title }, body, html, locked: isLockedBlock(block) };
  }

  /** A note the page has just written as `text`. */
  static created(text: string, title: string, html: string): OpenedNoteFile {
    return new OpenedNoteFile(text, title, null, html);
  }

  /** The whole file as the page last read or wrote it. */
  get text(): string {
    return this.textRead;
  }

  /** Its front matter with the delimiter lines as read; null when the file has none. */
  get parts(): NoteFileParts | null {
    return this.partsRead;
  }

  /** The title as read or last written: one that differs was given by a rename. */
  get title(): string {
    return this.titleRead;
  }

  /** The editor's last document, kept when the editor goes before a save. */
  get lastDoc(): DocNode | undefined {
    return this.doc;
  }

  keepDoc(doc: DocNode | undefined): void {
    this.doc = doc;
  }

  /** The SHA-256 of `text`, made once for each text; one that could not be made is made again when next asked for. */
  digest(): Promise<string> {
    const text = this.textRead;
    if (this.digestOf?.text !== text) {
      const hex = sha256Hex(text);
      const made = { text, hex };
      this.digestOf = made;
      hex.catch(() => {
        if (this.digestOf === made) this.digestOf = null;
      });
    }
    return this.digestOf!.hex;
  }

  /** The file holds `text` now, written by the page with `title`: the base of the next save, whose digest is made meanwhile. */
  wrote(text: string, title: string): void {
    this.textRead = text;
    this.partsRead = noteFileParts(text);
    this.titleRead = title;
    void this.digest().catch(() => undefined);
    for (const listener of [...this.writeListeners]) listener();
  }
}
