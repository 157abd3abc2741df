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
