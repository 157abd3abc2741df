// Images are blocks with two attributes of the program's own: a width in percent of the column
// and an alignment. `data:` sources are not taken from loaded or pasted HTML.
import Image from '@tiptap/extension-image';

export type ImageAlign = 'left' | 'center' | 'right';

export const NoteImage = Image.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      widthPercent: {
        default: 100,
        parseHTML: (element: HTMLElement) => {
          const value = parseInt(element.getAttribute('data-width-percent') ?? '100', 10);
          return Number.isNaN(value) ? 100 : value;
        },
        renderHTML: (attributes: { widthPercent?: number | null }) => {
          const value = attributes.widthPercent;
          if (value == null || value === 100) return {};
          return { 'data-width-percent': String(value), style: `width: ${value}%;` };
        },
      },
      align: {
        default: 'center',
        parseHTML: (element: HTMLElement) => element.getAttribute('data-align') || 'center',
        renderHTML: (attributes: { align?: string | null }) => ({ 'data-align': attributes.align || 'center' }),
      },
    };
  },
}).configure({ inline: false, allowBase64: false });
