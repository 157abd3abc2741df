// Images are blocks with two attributes of the program's own: a width in percent of the column
// and an alignment. `data:` sources are not taken from loaded or pasted HTML, and the sizes and
// alignment read from HTML are kept only in the forms the program writes itself.
import Image from '@tiptap/extension-image';

export type ImageAlign = 'left' | 'center' | 'right';

const ALIGNS: readonly string[] = ['left', 'center', 'right'] satisfies ImageAlign[];
// The Scale menu's largest step.
const MAX_WIDTH_PERCENT = 200;

function widthPercentOf(element: HTMLElement): number {
  const value = parseInt(element.getAttribute('data-width-percent') ?? '100', 10);
  return value >= 1 && value <= MAX_WIDTH_PERCENT ? value : 100;
}

function alignOf(value: string | null | undefined): ImageAlign {
  return value && ALIGNS.includes(value) ? (value as ImageAlign) : 'center';
}

/** A pixel count as HTML writes it, digits only. */
function pixelsOf(element: HTMLElement, name: string): string | null {
  const value = element.getAttribute(name)?.trim() ?? '';
  return /^\d+$/.test(value) ? value : null;
}

export const NoteImage = Image.extend({
  addAttributes() {
    return {
      ...this.parent?.(),
      width: { default: null, parseHTML: (element: HTMLElement) => pixelsOf(element, 'width') },
      height: { default: null, parseHTML: (element: HTMLElement) => pixelsOf(element, 'height') },
      widthPercent: {
        default: 100,
        parseHTML: widthPercentOf,
        renderHTML: (attributes: { widthPercent?: number | null }) => {
          const value = attributes.widthPercent;
          if (value == null || value === 100) return {};
          return { 'data-width-percent': String(value), style: `width: ${value}%;` };
        },
      },
      align: {
        default: 'center',
        parseHTML: (element: HTMLElement) => alignOf(element.getAttribute('data-align')),
        renderHTML: (attributes: { align?: string | null }) => ({ 'data-align': alignOf(attributes.align) }),
      },
    };
  },
}).configure({ inline: false, allowBase64: false });
