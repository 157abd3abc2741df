// The font size as a mark of its own: written with `data-font-size` so that the size survives
// the trip through Markdown (kept as an inline HTML island) and reads back exactly.
import { getStyleProperty, Mark } from '@tiptap/core';

// A plain length: anything more (a ";" ending the declaration, a calc() or viewport unit) could
// carry other properties into the style or size text to the window rather than the note.
const LENGTH = /^\d+(\.\d+)?(px|pt|em|rem|%)$/i;

function unquote(value: string | null | undefined): string | null {
  if (value == null) return null;
  const text = value.replace(/['"]+/g, '').trim();
  return LENGTH.test(text) ? text : null;
}

/**
 * The size a span states itself: `data-font-size`, else its inline font-size. Never the
 * computed size, which every span has and which would stamp a size on all of them.
 */
export function fontSizeOf(element: HTMLElement): string | null {
  return unquote(element.getAttribute('data-font-size')) ?? unquote(getStyleProperty(element, 'font-size'));
}

export const FontSize = Mark.create({
  name: 'fontSize',

  addAttributes() {
    return {
      fontSize: {
        default: null,
        parseHTML: (element) => fontSizeOf(element),
        renderHTML: (attributes) =>
          attributes.fontSize
            ? { 'data-font-size': attributes.fontSize, style: `font-size: ${attributes.fontSize}` }
            : {},
      },
    };
  },

  parseHTML() {
    // Not consuming: the same span may also carry the text colour.
    return [{ tag: 'span', consuming: false }];
  },

  renderHTML({ HTMLAttributes }) {
    return ['span', HTMLAttributes, 0];
  },

  addCommands() {
    return {
      setFontSize:
        (fontSize: string) =>
        ({ commands }) =>
          commands.setMark(this.name, { fontSize }),
      unsetFontSize:
        () =>
        ({ commands }) =>
          commands.unsetMark(this.name),
    };
  },
});
