// The find bar's highlights: ranges of the note's text handed to the document's highlight
// registry, which the style sheet paints (`::highlight(...)`). Neither the editor's document nor
// any element of the note changes, so a long code block is not laid out again for them. A
// highlight takes colours only: the ring of the active match is drawn in a layer of its own,
// beside the note in the scroll content. Where the registry is missing nothing is painted; the
// count, the markers and the steps between matches do not depend on it.
import type { EditorView } from '@tiptap/pm/view';
import type { FindMatch } from './matchList';

/** The names the style sheet paints: every match, and the active one. */
export const MATCH_HIGHLIGHT = 'editor-find-match';
export const ACTIVE_HIGHLIGHT = 'editor-find-match-active';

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

function domSpanOf(view: EditorView, { from, to }: FindMatch): DomSpan {
  const start = view.domAtPos(from, 1);
  // A match lies in one run of text, which is one text node as a rule: its end is found there.
  if (start.node instanceof Text && start.offset + to - from <= start.node.length) {
    return { startContainer: start.node, startOffset: start.offset, endContainer: start.node, endOffset: start.offset + to - from };
  }
  const end = view.domAtPos(to, -1);
  return { startContainer: start.node, startOffset: start.offset, endContainer: end.node, endOffset: end.offset };
}

const sameSpan = (a: DomSpan | null, b: DomSpan | null): boolean =>
  a === b ||
  (a !== null &&
    b !== null &&
    a.startContainer === b.startContainer &&
    a.startOffset === b.startOffset &&
    a.endContainer === b.endContainer &&
    a.endOffset === b.endOffset);

const sameSpans = (a: readonly DomSpan[], b: readonly DomSpan[]): boolean => a.length === b.length && a.every((span, i) => sameSpan(span, b[i]));

/**
 * The registry's entries of one editor. The web view repaints the text of every range a
 * highlight is given, which in a long text node costs about a millisecond a range: a highlight
 * is therefore made anew only when its ranges would differ, and the active match has one of its
 * own, painted over the others, so a step to the next match gives the web view one range.
 * Static ranges, not live ones: the web view follows live ranges through every change of the
 * document, and these are made anew for a change anyway.
 */
export class FindHighlights {
  private spans: DomSpan[] = [];
  private matchHighlight: Highlight | null = null;
  private activeSpan: DomSpan | null = null;
  private activeHighlight: Highlight | null = null;
  private readonly ring: ActiveRing | null;

  /** `scroller`: the scroll container that holds the view, where the ring's layer goes. */
  constructor(
    private readonly view: EditorView,
    scroller: HTMLElement | null,
  ) {
    this.ring = scroller && canPaintHighlights() ? new ActiveRing(view, scroller) : null;
  }

  /** Paints `matches`: all of them, or those near what is shown. */
  paintMatches(matches: readonly FindMatch[]): void {
    if (!canPaintHighlights()) return;
    const spans = matches.map((match) => domSpanOf(this.view, match));
    if (!sameSpans(spans, this.spans) || !this.holds(MATCH_HIGHLIGHT, this.matchHighlight)) {
      this.spans = spans;
      this.matchHighlight = this.register(MATCH_HIGHLIGHT, spans, 0);
    }
  }

  /** Paints the active match over the others (it need not be among those painted). */
  paintActive(active: FindMatch | null): void {
    if (!canPaintHighlights()) return;
    const activeSpan = active ? domSpanOf(this.view, active) : null;
    if (!sameSpan(activeSpan, this.activeSpan) || !this.holds(ACTIVE_HIGHLIGHT, this.activeHighlight)) {
      this.activeSpan = activeSpan;
      this.activeHighlight = this.register(ACTIVE_HIGHLIGHT, activeSpan ? [activeSpan] : [], 1);
    }
    this.ring?.show(active);
  }

  clear(): void {
    if (!canPaintHighlights()) return;
    this.spans = [];
    this.activeSpan = null;
    this.matchHighlight = this.register(MATCH_HIGHLIGHT, [], 0);
    this.activeHighlight = this.register(ACTIVE_HIGHLIGHT, [], 1);
    this.ring?.show(null);
  }

  destroy(): void {
    this.clear();
    this.ring?.destroy();
  }

  private holds(name: string, highlight: Highlight | null): boolean {
    return highlight !== null && CSS.highlights.get(name) === highlight;
  }

  /** The highlight of `spans` under `name`; none at all for no spans. */
  private register(name: string, spans: readonly DomSpan[], priority: number): Highlight | null {
    if (spans.length === 0) {
      // Only what this editor registered: another editor may have painted its own since.
      const mine = name === MATCH_HIGHLIGHT ? this.matchHighlight : this.activeHighlight;
      if (this.holds(name, mine)) CSS.highlights.delete(name);
      return null;
    }
    const highlight = new Highlight(...spans.map((span) => new StaticRange(span)));
    highlight.priority = priority;
    CSS.highlights.set(name, highlight);
    return highlight;
  }
}

/**
 * The ring of the active match: one box per line the match covers, in a layer placed after the
 * note in the scroll content, so it scrolls with the text. Placed a frame after it is asked for,
 * and again when the note's size changes or an animation of its blocks ends.
 */
class ActiveRing {
  private readonly layer: HTMLDivElement;
  private match: FindMatch | null = null;
  private doc: EditorView['state']['doc'] | null = null;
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
