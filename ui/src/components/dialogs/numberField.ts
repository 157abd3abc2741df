// Typed numbers are committed only when their field is left.

/**
 * The value a number field commits: the decimal integer at the start of the text (blanks and one
 * sign allowed, so "12.7" reads 12 and "1e3" reads 1); no number or 0 takes the fallback; the
 * result is clamped to the bounds.
 */
export function commitNumber(text: string, min: number, max: number, fallback: number): number {
  const read = Number.parseInt(text, 10);
  const value = Number.isNaN(read) || read === 0 ? fallback : read;
  return Math.min(max, Math.max(min, value));
}
