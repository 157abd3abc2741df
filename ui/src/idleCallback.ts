// Some web views have no idle-callback scheduler; start-up relies on one. Without a real idle
// signal the callback runs on the next task: waiting for the whole time-out would only delay
// start-up, since nothing else is queued by then.
export function ensureIdleCallback(target: typeof globalThis = globalThis): void {
  if (typeof target.requestIdleCallback === 'function') return;
  target.requestIdleCallback = ((callback: IdleRequestCallback) => {
    const start = Date.now();
    return target.setTimeout(() => {
      callback({ didTimeout: false, timeRemaining: () => Math.max(0, 50 - (Date.now() - start)) });
    }, 1) as unknown as number;
  }) as typeof requestIdleCallback;
  target.cancelIdleCallback = ((handle: number) => target.clearTimeout(handle)) as typeof cancelIdleCallback;
}

/**
 * Runs `work` `delayMs` after the next paint, once the page is idle; answers how to call it off.
 * The page's idle callback may be a plain timer, which would run before the paint: work that an
 * opening does not need waits for the frame first, so the note is on screen without it.
 */
export function afterPaintWhenIdle(work: () => void, delayMs: number): () => void {
  if (typeof requestIdleCallback !== 'function') return () => {};
  let frame: number | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let idle: number | null = null;
  frame = requestAnimationFrame(() => {
    frame = null;
    timer = setTimeout(() => {
      timer = null;
      idle = requestIdleCallback(() => {
        idle = null;
        work();
      });
    }, delayMs);
  });
  return () => {
    if (frame !== null) cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
    if (idle !== null) cancelIdleCallback(idle);
  };
}
