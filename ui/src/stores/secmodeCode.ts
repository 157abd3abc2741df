// The session-lock code and its digest; both exist only in the page's memory.

/** Six digits, 100000 to 999999, from four bytes of the cryptographic random source. */
export function makeSecmodeCode(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(4));
  const signed = new DataView(bytes.buffer).getInt32(0, false);
  return String(Math.abs(signed % 900000) + 100000);
}

/** SHA-256 of the text's UTF-8 bytes as 64 lower-case hex digits. */
export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}
