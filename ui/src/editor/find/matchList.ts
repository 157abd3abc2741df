// The matches of one query, kept as their start positions: every match has the query's length,
// so following an edit shifts numbers instead of making objects.
import { firstIndexWhere } from '../firstIndexWhere';

export interface FindMatch {
  from: number;
  to: number;
}

export class MatchList {
  static readonly empty = new MatchList([], 0);

  /** `starts` in document order; `size` is the length of every match. */
  constructor(
    readonly starts: readonly number[],
    readonly size: number,
  ) {}

  get length(): number {
    return this.starts.length;
  }

  at(index: number): FindMatch {
    const from = this.starts[index];
    return { from, to: from + this.size };
  }

  /** The index of the first match that starts at `pos` or later (the length when none does). */
  firstStartingAt(pos: number): number {
    return firstIndexWhere(this.starts.length, (i) => this.starts[i] >= pos);
  }

  /** The index of the first match that ends after `pos`. */
  firstEndingAfter(pos: number): number {
    return this.firstStartingAt(pos - this.size + 1);
  }

  /** The matches from index `from` up to `to` (exclusive). */
  slice(from: number, to: number): FindMatch[] {
    const out: FindMatch[] = [];
    for (let i = from; i < to; i += 1) out.push(this.at(i));
    return out;
  }
}
