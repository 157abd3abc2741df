import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

type Module<T> = { default: T };

// As loose as React's own lazy() takes.
type AnyComponent = ComponentType<any>;

export interface LazyModule<T extends AnyComponent> {
  Component: LazyExoticComponent<T>;
  /** Fetches the module ahead of its first render; settles when it is in memory. */
  fetch(): Promise<unknown>;
}

/**
 * A component loaded on first use that can also be fetched ahead of it. Once fetched it renders
 * at once: React.lazy gets a thenable that is already settled and so never suspends. A lazy
 * component that suspends, even on a module already in memory, is revealed only after React's
 * fallback throttle (some 300 ms).
 */
export function lazyModule<T extends AnyComponent>(load: () => Promise<Module<T>>): LazyModule<T> {
  let loaded: Module<T> | null = null;
  let pending: Promise<Module<T>> | null = null;
  const fetch = () => {
    pending ??= load().then(
      (module) => (loaded = module),
      (error: unknown) => {
        // A later use tries again rather than keep the failure.
        pending = null;
        throw error;
      },
    );
    return pending;
  };
  const settled = (module: Module<T>) =>
    ({ then: (resolve: (value: Module<T>) => void) => resolve(module) }) as unknown as Promise<Module<T>>;
  return { Component: lazy(() => (loaded ? settled(loaded) : fetch())), fetch };
}

/**
 * Fetches the modules one by one, each in an idle period of its own, so that no first click
 * waits on a module load and no input waits on a long run of them. A failed fetch is left to
 * the module's first use. Returns a function that stops what has not started.
 */
export function fetchWhenIdle(fetchers: ReadonlyArray<() => Promise<unknown>>): () => void {
  let handle: number | null = null;
  let stopped = false;
  const next = (index: number) => {
    if (stopped || index >= fetchers.length) return;
    handle = requestIdleCallback(() => {
      handle = null;
      fetchers[index]().catch(() => {}).finally(() => next(index + 1));
    });
  };
  next(0);
  return () => {
    stopped = true;
    if (handle !== null) cancelIdleCallback(handle);
  };
}
