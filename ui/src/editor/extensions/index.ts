// The editor's document model: which node and mark types are enabled, with which options.
import type { AnyExtension } from '@tiptap/core';
import Highlight from '@tiptap/extension-highlight';
import Bold from '@tiptap/extension-bold';
import { TaskItem, TaskList } from '@tiptap/extension-list';
import Subscript from '@tiptap/extension-subscript';
import Superscript from '@tiptap/extension-superscript';
import { TableKit } from '@tiptap/extension-table';
import TextAlign from '@tiptap/extension-text-align';
import { Color } from '@tiptap/extension-text-style';
import { Placeholder } from '@tiptap/extensions';
import StarterKit from '@tiptap/starter-kit';
import { BlockJoins } from './blockJoins';
import { CellKeepingDeletion } from './cellKeepingDeletion';
import { CodeBlockPieces } from './codeBlockPieces';
import { CodeBlockTrailingParagraph } from './codeBlockTrailingParagraph';
import { EditorShortcuts } from './editorShortcuts';
import { EnteringBlocks } from './enteringBlocks';
import { FontSize } from './fontSize';
import { NoteCode } from './noteCode';
import { NoteImage } from './noteImage';
import { NoteLink } from './noteLink';
import { NoteLoad } from './noteLoad';
import { OrderedListSplit } from './orderedListSplit';
import { NoteTableCell, NoteTableHeader } from './tableCells';
import { LineEndHeading, LineEndParagraph, SoftLineEnds } from './softLineEnds';
import { CodeIndent, TabStaysInEditor } from './tabKeys';
import { ColorTextStyle } from './textColor';

export interface EditorExtensionOptions {
  /** The placeholder of the empty document, fixed when the editor is created. */
  placeholder: string;
}

export function editorExtensions({ placeholder }: EditorExtensionOptions): AnyExtension[] {
  return [
    NoteLoad,
    EditorShortcuts,
    CodeIndent,
    BlockJoins,
    CellKeepingDeletion,
    TabStaysInEditor,
    CodeBlockTrailingParagraph,
    CodeBlockPieces,
    // Ahead of the kit's own marks, so that marks nest as before: bold, code, then italic.
    Bold,
    NoteCode,
    // Paragraphs and headings keep the line feeds of a file's wrapped lines through typing.
    LineEndParagraph,
    LineEndHeading.configure({ levels: [1, 2, 3, 4] }),
    SoftLineEnds,
    StarterKit.configure({
      bold: false,
      code: false,
      paragraph: false,
      heading: false,
      codeBlock: { HTMLAttributes: { class: 'code-block' }, exitOnTripleEnter: false },
      undoRedo: { depth: 100, newGroupDelay: 500 },
      link: false,
    }),
    NoteLink,
    ColorTextStyle,
    Color,
    Superscript,
    Subscript,
    Highlight.configure({ multicolor: true }),
    FontSize,
    TextAlign.configure({
      types: ['heading', 'paragraph'],
      alignments: ['left', 'center', 'right', 'justify'],
      defaultAlignment: null,
    }),
    OrderedListSplit,
    TaskList,
    TaskItem.configure({ nested: true }),
    NoteImage,
    // Tables read from a note stay tables through editing and saving.
    TableKit.configure({ table: { resizable: false }, tableCell: false, tableHeader: false }),
    NoteTableCell,
    NoteTableHeader,
    Placeholder.configure({ placeholder }),
    EnteringBlocks,
  ];
}
