// Blocks fade in as they enter the text: a new paragraph, a pasted table. A note's own blocks
// come in all at once when it opens, and thousands of animated blocks cost the opening of a long
// note seconds: the surface fades in as a whole then (the style sheet), and only blocks added
// afterwards are animated, each as its element enters.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { NOTE_LOAD } from './noteLoad';

// The style sheet's fadeInUp: an animation started from script cannot name its keyframes.
const FADE_IN_UP: Keyframe[] = [
  { opacity: 0, transform: 'translateY(8px)' },
  { opacity: 1, transform: 'translateY(0)' },
];

/** The timing of the style sheet's own entering animation, from its design tokens. */
function timingOf(element: Element): KeyframeAnimationOptions {
  const style = getComputedStyle(element);
  const text = style.getPropertyValue('--duration-base').trim();
  const seconds = text.endsWith('ms') ? Number.parseFloat(text) / 1000 : Number.parseFloat(text);
  return {
    duration: Number.isFinite(seconds) ? seconds * 1000 : 200,
    easing: style.getPropertyValue('--ease-out').trim() || 'ease-out',
  };
}

interface EnteringStorage {
  /** Stops watching the surface until the answered function is called; null without a view. */
  pause: (() => () => void) | null;
}

export const EnteringBlocks = Extension.create<object, EnteringStorage>({
  name: 'enteringBlocks',

  addStorage() {
    return { pause: null };
  },

  // A load writes every block of the note (and the paragraph it may gain at the end): nothing
  // watches the surface meanwhile, so the web view neither records nor delivers thousands of
  // additions only to have them dropped.
  dispatchTransaction({ transaction, next }) {
    const resume = transaction.getMeta(NOTE_LOAD) ? this.storage.pause?.() : undefined;
    try {
      next(transaction);
    } finally {
      resume?.();
    }
  },

  addProseMirrorPlugins() {
    const storage = this.storage;
    return [
      new Plugin({
        key: new PluginKey('enteringBlocks'),
        view(view) {
          const surface = view.dom;
          let timing: KeyframeAnimationOptions | null = null;
          const animate = (records: MutationRecord[]) => {
            if (records.length === 0 || window.matchMedia?.('(prefers-reduced-motion: reduce)').matches) return;
            for (const record of records) {
              for (const node of record.addedNodes) {
                if (!(node instanceof HTMLElement) || typeof node.animate !== 'function') continue;
                timing ??= timingOf(surface);
                node.animate(FADE_IN_UP, timing);
              }
            }
          };
          const observer = new MutationObserver(animate);
          const watch = () => observer.observe(surface, { childList: true });
          watch();
          storage.pause = () => {
            // Blocks added before the load still enter.
            animate(observer.takeRecords());
            observer.disconnect();
            return watch;
          };
          return {
            destroy() {
              observer.disconnect();
              storage.pause = null;
            },
          };
        },
      }),
    ];
  },
});
