// Calls `onChange` whenever what a scroller shows may have moved: a scroll, a resize of the
// window, or a resize of the scroller itself. Answers the function that stops watching.
export function watchScroller(scroller: HTMLElement, onChange: () => void): () => void {
  scroller.addEventListener('scroll', onChange, { passive: true });
  window.addEventListener('resize', onChange);
  const resized = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(onChange);
  resized?.observe(scroller);
  return () => {
    scroller.removeEventListener('scroll', onChange);
    window.removeEventListener('resize', onChange);
    resized?.disconnect();
  };
}
