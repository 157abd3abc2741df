// Searching one text run for a needle, lower-cased unless the case must match. Only the part of
// the run being searched is lower-cased, except where that would differ from lower-casing the
// whole run: a run holding İ (longer in lower case) is searched as written, and a run holding a
// capital sigma (whose lower case depends on the letters around it) is lower-cased whole.
const LONGER_IN_LOWER_CASE = '\u0130';
const LOWERED_BY_CONTEXT = '\u03a3';

export class RunSearch {
  private readonly mode: 'as-written' | 'whole' | 'part';
  private lowered: string | null = null;

  /** `whole`: the run is going to be searched from end to end, so it is lower-cased at once. */
  constructor(
    private readonly text: string,
    private readonly needle: string,
    matchCase: boolean,
    whole = false,
  ) {
    if (matchCase || text.includes(LONGER_IN_LOWER_CASE)) this.mode = 'as-written';
    else this.mode = whole || text.includes(LOWERED_BY_CONTEXT) ? 'whole' : 'part';
  }

  /** The offset of the first occurrence that starts at `from` or later and before `limit`, or -1. */
  find(from: number, limit = this.text.length): number {
    const { text, needle } = this;
    if (this.mode === 'part') {
      const part = text.slice(from, Math.min(text.length, limit + needle.length - 1)).toLowerCase();
      const at = part.indexOf(needle);
      return at === -1 ? -1 : from + at;
    }
    const haystack = this.mode === 'whole' ? (this.lowered ??= text.toLowerCase()) : text;
    const at = haystack.indexOf(needle, from);
    return at === -1 || at >= limit ? -1 : at;
  }
}
