import { act, cleanup, render, screen } from '@testing-library/react';
import { Suspense } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { fetchWhenIdle, lazyModule } from './lazyModule';
import { WAIT_BOUND_MS } from '../test-support/waitBound';

afterEach(cleanup);

const Shown = () => <p>shown</p>;

describe('lazyModule', () => {
  it('renders a fetched module at once and an unfetched one after suspending', async () => {
    const ahead = lazyModule(async () => ({ default: Shown }));
    const onUse = lazyModule(async () => ({ default: Shown }));
    await ahead.fetch();
    for (const { Component } of [ahead, onUse]) {
      cleanup();
      act(() => {
        render(
          <Suspense fallback={<p>waiting</p>}>
            <Component />
          </Suspense>,
        );
      });
      if (Component === onUse.Component) {
        expect(screen.getByText('waiting')).toBeTruthy();
        await screen.findByText('shown');
      } else expect(screen.getByText('shown')).toBeTruthy();
    }
  });

  it('loads once however often it is fetched, and tries again after a failure', async () => {
    const load = vi.fn().mockRejectedValueOnce(new Error('offline')).mockResolvedValue({ default: Shown });
    const module = lazyModule(load);
    await expect(module.fetch()).rejects.toThrow('offline');
    await Promise.all([module.fetch(), module.fetch()]);
    await module.fetch();
    expect(load).toHaveBeenCalledTimes(2);
  });
});

describe('fetchWhenIdle', () => {
  it('fetches one module per idle period, in order, past a failure, until stopped', async () => {
    const idle = new Map<number, IdleRequestCallback>();
    let handles = 0;
    vi.stubGlobal('requestIdleCallback', (callback: IdleRequestCallback) => idle.set(++handles, callback) && handles);
    vi.stubGlobal('cancelIdleCallback', (handle: number) => idle.delete(handle));
    const started: string[] = [];
    const fetcher = (name: string, fails = false) => () => {
      started.push(name);
      return fails ? Promise.reject(new Error(name)) : Promise.resolve();
    };
    const stop = fetchWhenIdle([fetcher('a', true), fetcher('b'), fetcher('c')]);
    const runIdle = async () => {
      const [[handle, callback]] = idle;
      idle.delete(handle);
      callback({ didTimeout: false, timeRemaining: () => 50 });
      await vi.waitFor(() => expect(idle.size).toBe(1), WAIT_BOUND_MS);
    };
    expect(started).toEqual([]);
    await runIdle();
    expect(started).toEqual(['a']);
    await runIdle();
    expect(started).toEqual(['a', 'b']);
    stop();
    expect(idle.size).toBe(0);
    expect(started).toEqual(['a', 'b']);
    vi.unstubAllGlobals();
  });
});
