// Links: only web, mail and phone addresses, and a click never navigates the page. A primary
// click hands the address to the system's handler through the host.
import type { Attributes } from '@tiptap/core';
import Link from '@tiptap/extension-link';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { openUrl } from '../../host';

const ALLOWED_SCHEME = /^(https?|mailto|tel):/i;
const ANY_SCHEME = /^[a-z][a-z0-9+.-]*:/i;
// What browsers strip before they read a scheme.
const IGNORED = /[\u0000-\u0020\u007f-\u009f]/g;

/** An address with one of the four schemes. */
export function isAllowedLink(href: string | null | undefined): boolean {
  return typeof href === 'string' && ALLOWED_SCHEME.test(href.replace(IGNORED, ''));
}

/**
 * Also a bare address such as "example.org", which typing and pasting find in text and then
 * link with "http://" in front.
 */
function isAllowedOrBare(url: string): boolean {
  const text = url.replace(IGNORED, '');
  return ALLOWED_SCHEME.test(text) || (text !== '' && !ANY_SCHEME.test(text) && !text.startsWith('/'));
}

const linkClicks = new Plugin({
  key: new PluginKey('noteLinkClicks'),
  props: {
    handleDOMEvents: {
      click(view, event) {
        const target = event.target instanceof Element ? event.target : null;
        const link = target?.closest('a');
        if (!link || !view.dom.contains(link)) return false;
        event.preventDefault();
        const href = link.getAttribute('href');
        if (event.button === 0 && isAllowedLink(href)) {
          openUrl(href as string).catch((error) => console.error('Failed to open link:', error));
        }
        return false;
      },
    },
  },
});

export const NoteLink = Link.extend({
  // An address, where it opens, the relation and the Markdown title, nothing else: a class or
  // style from a note or a paste could dress the link as part of the program.
  addAttributes() {
    const { href, target, rel, title } = (this.parent?.() ?? {}) as Attributes;
    return { href, target, rel, title };
  },

  // Links read from HTML (a note, a paste) must carry one of the four schemes themselves.
  parseHTML() {
    return [{ tag: 'a[href]', getAttrs: (dom: HTMLElement) => (isAllowedLink(dom.getAttribute('href')) ? null : false) }];
  },

  addProseMirrorPlugins() {
    return [...(this.parent?.() ?? []), linkClicks];
  },
}).configure({
  openOnClick: false,
  autolink: true,
  linkOnPaste: true,
  isAllowedUri: (url) => isAllowedOrBare(url),
});
