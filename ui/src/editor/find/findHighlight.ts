// The find bar's highlights: ranges of the note's text handed to the document's highlight
// registry, which the style sheet paints (`::highlight(...)`). Neither the editor's document nor
// any element of the note changes, so a long code block is not laid out again for them. The
// active match is not one of them: a highlight given a new range has the web view paint the
// whole text node again (some 70 ms for a long log), so the active match is drawn as boxes in a
// layer of its own, beside the note in the scroll content, and a step moves only those. Where
// the registry is missing nothing is painted; the count, the markers and the steps between
// matches do not depend on it.
import type { EditorView } from '@tiptap/pm/view';
import { DomPositions } from './domPositions';
import type { FindMatch } from './matchList';

/** The name the style sheet paints every match under. */
export const MATCH_HIGHLIGHT = 'editor-find-match';

const RING_LAYER_CLASS = 'editor-find-ring-layer';
const RING_CLASS = 'editor-find-ring';

export function canPaintHighlights(): boolean {
  return typeof CSS !== 'undefined' && CSS.highlights !== undefined && typeof Highlight === 'function' && typeof StaticRange === 'function';
}

interface DomSpan {
  startContainer: Node;
  startOffset: number;
  endContainer: Node;
  endOffset: number;
}

function domSpanOf(view: EditorView, { from, to }: FindMatch, positions = new DomPositions(view)): DomSpan {
  const start = positions.at(from, 1);
  // A match lies in one run of text, which is one text node as a rule: its end is found there.
  if (start.node instanceof Text && start.offset + to - from <= start.node.length) {
    return { startContainer: start.node, startOffset: start.offset, endContainer: start.node, endOffset: start.offset + to - from };
  }
  const end = positions.at(to, -1);
  return { startContainer: start.node, startOffset: start.offset, endContainer: end.node, endOffset: end.offset };
}

/** A key for a span among those of its start node. */
const spanKey = (span: DomSpan): string => `${span.startOffset}:${span.endOffset}`;

/** The painted ranges, by their start node and `spanKey`. */
type PaintedRanges = Map<Node, Map<string, StaticRange>>;

/** Scrolls `scroller` smoothly so that the height `top` (client coordinates) is in its middle. */
function scrollToMiddle(scroller: HTMLElement, top: number): void {
  const offset = scroller.scrollTop + top - scroller.getBoundingClientRect().top;
  scroller.scrollTo({ top: Math.max(0, offset - scroller.clientHeight / 2), behavior: 'smooth' });
}

/**
 * The registry's entry of one editor and the active match's boxes. The web view repaints the
 * text of every range a highlight is given, which in a long text node costs about a millisecond
 * a range: the highlight is therefore made anew only when its ranges would differ. Static
 * ranges, not live ones: the web view follows live ranges through every change of the document,
 * and these are made anew for a change anyway.
 */
export class FindHighlights {
  private painted: PaintedRanges = new Map();
  private matchHighlight: Highlight | null = null;
  private readonly ring: ActiveRing | null;

  /** `scroller`: the scroll container that holds the view, where the active match's layer goes. */
  constructor(
    private readonly view: EditorView,
    private readonly scroller: HTMLElement | null,
  ) {
    this.ring = scroller && canPaintHighlights() ? new ActiveRing(view, scroller) : null;
  }

  /**
   * Paints `matches`: all of them, or those near what is shown. The highlight registered is
   * changed in place, by the ranges that differ: the web view repaints those alone, where a new
   * highlight has it repaint every range (a key typed with the bar open would cost as many).
   */
  paintMatches(matches: readonly FindMatch[]): void {
    if (!canPaintHighlights()) return;
    const positions = new DomPositions(this.view);
    const spans = matches.map((match) => domSpanOf(this.view, match, positions));
    if (!this.holds(this.matchHighlight)) {
      this.painted = new Map();
      const ranges = spans.map((span) => this.keep(this.painted, span, new StaticRange(span)));
      this.matchHighlight = this.register(ranges);
      return;
    }
    const highlight = this.matchHighlight!;
    const next: PaintedRanges = new Map();
    for (const span of spans) {
      const kept = this.painted.get(span.startContainer)?.get(spanKey(span));
      if (kept && kept.endContainer === span.endContainer) {
        this.painted.get(span.startContainer)!.delete(spanKey(span));
        this.keep(next, span, kept);
      } else {
        highlight.add(this.keep(next, span, new StaticRange(span)));
      }
    }
    for (const left of this.painted.values()) for (const range of left.values()) highlight.delete(range);
    this.painted = next;
    if (highlight.size === 0) this.matchHighlight = this.register([]);
  }
  /** Marks the active match over the others (it need not be among those painted). */
  paintActive(active: FindMatch | null): void {
    this.ring?.show(active);
  }

  /**
   * Scrolls `match` to the middle of the scroll area. Measuring where a position is costs in a
   * long text node about as much as laying it out: where the ring is drawn, it measures once
   * for both.
   */
  reveal(match: FindMatch): void {
    if (this.ring) return this.ring.reveal(match);
    if (this.scroller) scrollToMiddle(this.scroller, this.view.coordsAtPos(match.from).top);
  }

  clear(): void {
    if (!canPaintHighlights()) return;
    this.painted = new Map();
    this.matchHighlight = this.register([]);
    this.ring?.show(null);
  }

  destroy(): void {
    this.clear();
    this.ring?.destroy();
  }

  private keep(into: PaintedRanges, span: DomSpan, range: StaticRange): StaticRange {
    let byKey = into.get(span.startContainer);
    if (!byKey) into.set(span.startContainer, (byKey = new Map()));
    byKey.set(spanKey(span), range);
    return range;
  }

  private holds(highlight: Highlight | null): boolean {
    return highlight !== null && CSS.highlights.get(MATCH_HIGHLIGHT) === highlight;
  }

  /** The highlight of `ranges`, registered; none at all for no ranges. */
  private register(ranges: readonly StaticRange[]): Highlight | null {
    if (ranges.length === 0) {
      // Only what this editor registered: another editor may have painted its own since.
      if (this.holds(this.matchHighlight)) CSS.highlights.delete(MATCH_HIGHLIGHT);
      return null;
    }
    // Added one by one: spread into the constructor, a long list would overflow the stack.
    const highlight = new Highlight();
    for (const range of ranges) highlight.add(range);
    CSS.highlights.set(MATCH_HIGHLIGHT, highlight);
    return highlight;
  }
}

/**
 * The active match: one box per line it covers, filled and ringed, in a layer placed after the
 * note in the scroll content, so it scrolls with the text. Placed a frame after it is asked for,
 * and again when the note's size changes or an animation of its blocks ends. The layer names
 * the match it marks in `data-match` ("from-to").
 */
class ActiveRing {
  private readonly layer: HTMLDivElement;
  private match: FindMatch | null = null;
  private doc: EditorView['state']['doc'] | null = null;
  /** The match to scroll to once it is placed. */
  private toReveal: FindMatch | null = null;
  private frame = 0;
  private readonly resizes: ResizeObserver | null;

  constructor(
    private readonly view: EditorView,
    private readonly scroller: HTMLElement,
  ) {
    this.layer = document.createElement('div');
    this.layer.className = RING_LAYER_CLASS;
    this.layer.setAttribute('aria-hidden', 'true');
    this.resizes = typeof ResizeObserver === 'function' ? new ResizeObserver(() => this.schedule()) : null;
  }

  show(match: FindMatch | null): void {
    this.match = match;
    this.doc = this.view.state.doc;
    if (match) this.layer.dataset.match = `${match.from}-${match.to}`;
    else delete this.layer.dataset.match;
    if (!match) {
      cancelAnimationFrame(this.frame);
      this.frame = 0;
      this.layer.replaceChildren();
      this.resizes?.disconnect();
      return;
    }
    if (!this.layer.isConnected) this.scroller.appendChild(this.layer);
    this.resizes?.observe(this.view.dom);
    this.schedule();
  }

  destroy(): void {
    this.show(null);
    this.layer.remove();
  }

  /** Scrolls to `match` once placed; it is the match shown, or is about to be. */
  reveal(match: FindMatch): void {
    this.toReveal = match;
    this.schedule();
  }

  private schedule(): void {
    if (this.frame || !this.match) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.place();
    });
  }

  private place(): void {
    const { view, match } = this;
    // A change the highlights have not followed yet: they are painted again for it.
    if (!match || view.isDestroyed || view.state.doc !== this.doc) return;
    const span = domSpanOf(view, match);
    const range = document.createRange();
    range.setStart(span.startContainer, span.startOffset);
    range.setEnd(span.endContainer, span.endOffset);
    const rects = typeof range.getClientRects === 'function' ? [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0) : [];
    const reveal = this.toReveal;
    this.toReveal = null;
    if (reveal && reveal.from === match.from && reveal.to === match.to && rects.length > 0) scrollToMiddle(this.scroller, rects[0].top);
    const origin = this.layer.getBoundingClientRect();
    const boxes = this.layer.children;
    rects.forEach((rect, i) => {
      const box = (boxes[i] as HTMLElement | undefined) ?? this.layer.appendChild(document.createElement('div'));
      box.className = RING_CLASS;
      box.style.left = `${rect.left - origin.left}px`;
      box.style.top = `${rect.top - origin.top}px`;
      box.style.width = `${rect.width}px`;
      box.style.height = `${rect.height}px`;
    });
    while (boxes.length > rects.length) boxes[boxes.length - 1].remove();
    // A block that has just entered is still sliding into place: placed again once it is there.
    const moving = typeof view.dom.getAnimations === 'function' ? view.dom.getAnimations({ subtree: true }) : [];
    if (moving.length > 0) {
      const placed = this.match;
      void Promise.allSettled(moving.map((animation) => animation.finished)).then(() => {
        if (this.match === placed) this.schedule();
      });
    }
  }
}
