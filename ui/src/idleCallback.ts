// Some web views have no idle-callback scheduler; start-up relies on one.
export function ensureIdleCallback(target: typeof globalThis = globalThis): void {
  if (typeof target.requestIdleCallback === 'function') return;
  target.requestIdleCallback = ((callback: IdleRequestCallback, options?: IdleRequestOptions) => {
    const start = Date.now();
    return target.setTimeout(() => {
      callback({ didTimeout: false, timeRemaining: () => Math.max(0, 50 - (Date.now() - start)) });
    }, options?.timeout ?? 1) as unknown as number;
  }) as typeof requestIdleCallback;
  target.cancelIdleCallback = ((handle: number) => target.clearTimeout(handle)) as typeof cancelIdleCallback;
}
