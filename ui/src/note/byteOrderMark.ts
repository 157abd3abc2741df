// The byte-order mark a file may start with: read apart from the text, and written first again.
export const BYTE_ORDER_MARK = '\uFEFF';

/** The mark `text` starts with, or an empty string. */
export const markOf = (text: string): string => (text.startsWith(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK : '');
