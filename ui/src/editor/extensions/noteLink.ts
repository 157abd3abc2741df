// Links: web, mail and phone addresses, addresses with other schemes (another program's,
// `app://…`), and addresses without a scheme (another note, a heading, a query), which are a
// note's own data. A click never navigates the page; a primary click hands a web, mail or phone
// address to the system's handler through the host, and opens nothing else.
import type { Attributes } from '@tiptap/core';
import Link from '@tiptap/extension-link';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { openUrl } from '../../host';
import { SCRIPT_SCHEME } from '../../note/tagLikeText';

const ALLOWED_SCHEME = /^(https?|mailto|tel):/i;
const ANY_SCHEME = /^([a-z][a-z0-9+.-]*):/i;
// What browsers strip before they read a scheme.
const IGNORED = /[\u0000-\u0020\u007f-\u009f]/g;

/** An address with one of the four schemes. */
export function isAllowedLink(href: string | null | undefined): boolean {
  return typeof href === 'string' && ALLOWED_SCHEME.test(href.replace(IGNORED, ''));
}

// "//host/x" names another host without a scheme of its own; browsers read "\\" as "//".
const OTHER_HOST = /^[/\\]{2}/;

/**
 * An address a link of a note may hold: one with any scheme but those that run script or read
 * files (javascript:, data:, vbscript:, file:, a drive letter), or one without a scheme ("setup.md",
 * "../docs/tar.md#flags", "#usage", "?q=1"). The bare addresses that typing and pasting find in
 * text ("example.org") are of the second kind, and get "http://" in front.
 */
export function isNoteLinkAddress(href: string | null | undefined): boolean {
  if (typeof href !== 'string') return false;
  const text = href.replace(IGNORED, '');
  const scheme = ANY_SCHEME.exec(text)?.[1];
  // One letter is a drive ("c:/Windows/…"), a file of the machine.
  if (scheme !== undefined) return scheme.length > 1 && !SCRIPT_SCHEME.test(scheme);
  return text !== '' && !OTHER_HOST.test(text);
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

  // Links read from HTML (a note, a paste): an address that could run script or read files stays text.
  parseHTML() {
    return [{ tag: 'a[href]', getAttrs: (dom: HTMLElement) => (isNoteLinkAddress(dom.getAttribute('href')) ? null : false) }];
  },

  addProseMirrorPlugins() {
    return [...(this.parent?.() ?? []), linkClicks];
  },
}).configure({
  openOnClick: false,
  autolink: true,
  linkOnPaste: true,
  isAllowedUri: (url) => isNoteLinkAddress(url),
});
