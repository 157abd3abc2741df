// The editor HTML is cleaned before it goes into an exported document: until the first edit it is
// the Markdown converter's output, which carries raw HTML from the note file, scripts included,
// into a file that runs when opened in a browser.
import DOMPurify from 'dompurify';

// The usual web schemes plus the web view's asset scheme, under which workspace images are shown.
const ALLOWED_URI = /^(?:(?:https?|mailto|tel|asset):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;

/**
 * Keeps the editor's elements, classes, data attributes, inline styles, task-list check boxes and
 * image sources (asset URLs, "images/..." references, data URLs); drops scripts, frames, forms,
 * style sheets, event handlers and javascript: addresses.
 */
export function sanitizeExportHtml(html: string): string {
  return DOMPurify.sanitize(html, {
    ALLOWED_URI_REGEXP: ALLOWED_URI,
    FORBID_TAGS: ['style', 'form', 'iframe', 'frame', 'frameset', 'object', 'embed', 'base', 'link', 'meta'],
    ADD_ATTR: ['target'],
  });
}
