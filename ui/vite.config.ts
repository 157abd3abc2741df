/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The host's content policy allows no inline script, so nothing may be inlined.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
    // The web view keeps a script's source at one byte a character only while every character
    // fits in one: a single Chinese text would make it hold the whole script at two.
    rolldownOptions: { output: { charset: 'ascii' } },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // A bound, not a measure: on two busy cores a jsdom editor test can take several seconds.
    testTimeout: 30000,
    setupFiles: ['src/test-support/waitBound.ts'],
    // The page runs turndown's browser build (the web view's own parser); test that one.
    alias: [{ find: /^turndown$/, replacement: 'turndown/lib/turndown.browser.es.js' }],
  },
});
