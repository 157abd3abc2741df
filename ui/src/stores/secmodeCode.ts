// The session-lock code; it and its digest exist only in the page's memory.

/** Six digits, 100000 to 999999, from four bytes of the cryptographic random source. */
export function makeSecmodeCode(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(4));
  const signed = new DataView(bytes.buffer).getInt32(0, false);
  return String(Math.abs(signed % 900000) + 100000);
}
