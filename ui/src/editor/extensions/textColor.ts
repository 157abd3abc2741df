// The text colour lives on the framework's text-style span. Only a span whose style names a
// colour makes that mark: a span styled otherwise (the font-size span inside a coloured one,
// say) would otherwise put a colourless mark in place of its parent's colour.
import { getStyleProperty } from '@tiptap/core';
import { TextStyle } from '@tiptap/extension-text-style';

export const ColorTextStyle = TextStyle.extend({
  parseHTML() {
    return [
      {
        tag: 'span',
        consuming: false,
        getAttrs: (element: HTMLElement) => (getStyleProperty(element, 'color') ? {} : false),
      },
    ];
  },
}).configure({ mergeNestedSpanStyles: false });
