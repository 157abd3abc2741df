import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { themeIds } from '../stores/workspaceSettings';

// Read from disk: the test runner hands CSS imports over empty.
const here = import.meta.dirname;
const sheets: Record<string, string> = Object.fromEntries(
  readdirSync(here, { recursive: true, encoding: 'utf8' })
    .filter((name) => name.endsWith('.css'))
    .map((name) => [`./${name.replaceAll('\\', '/')}`, readFileSync(join(here, name), 'utf8')]),
);
const sheet = (name: string) => sheets[name] ?? '';
const allText = Object.values(sheets).join('\n');
const componentSheets = Object.entries(sheets).filter(([name]) => name.startsWith('./components/'));

/** Top-level rule blocks of a sheet (no nesting beyond one at-rule level): selector -> declarations. */
function ruleBlocks(css: string): Array<{ selector: string; decls: Map<string, string> }> {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, '');
  const blocks: Array<{ selector: string; decls: Map<string, string> }> = [];
  const re = /([^{}]+)\{([^{}]*)\}/g;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    const decls = new Map<string, string>();
    // Data URLs hold no ';', so splitting on it is safe here.
    for (const part of m[2].split(';')) {
      const colon = part.indexOf(':');
      if (colon > 0) decls.set(part.slice(0, colon).trim(), part.slice(colon + 1).trim());
    }
    blocks.push({ selector: m[1].trim(), decls });
  }
  return blocks;
}

const root = ruleBlocks(sheet('./tokens.css')).find((b) => b.selector === ':root')!.decls;
const themes = new Map(
  ruleBlocks(sheet('./themes.css')).map((b) => [/^:root\[data-theme="([a-z-]+)"\]$/.exec(b.selector)?.[1] ?? b.selector, b.decls]),
);

// What every theme block must set: all colour, wash, pattern and shadow tokens but --shadow-xs.
const themedTokens = [
  '--bg-base', '--bg-surface', '--bg-elevated', '--bg-overlay', '--bg-hover', '--bg-active',
  '--gradient-surface', '--gradient-elevated', '--gradient-accent', '--gradient-canvas', '--bg-pattern',
  '--border', '--border-strong', '--border-focus',
  '--accent', '--accent-hover', '--accent-muted', '--accent-glow', '--accent-text',
  '--text-primary', '--text-secondary', '--text-tertiary',
  '--danger', '--danger-hover', '--danger-muted', '--success', '--warning', '--warning-muted',
  '--shadow-sm', '--shadow-md', '--shadow-lg', '--shadow-xl', '--shadow-glow', '--shadow-inner',
];
const fixedTokens = [
  '--font-ui', '--font-mono',
  '--text-xs', '--text-sm', '--text-base', '--text-md', '--text-lg', '--text-xl', '--text-2xl', '--text-3xl',
  '--leading-tight', '--leading-normal', '--leading-relaxed',
  '--weight-normal', '--weight-medium', '--weight-semibold', '--weight-bold', '--tracking-tight', '--tracking-wide',
  '--space-1', '--space-2', '--space-3', '--space-4', '--space-5', '--space-6', '--space-8', '--space-10', '--space-12',
  '--radius-xs', '--radius-sm', '--radius-md', '--radius-lg', '--radius-xl', '--radius-full',
  '--shadow-xs', '--duration-fast', '--duration-base', '--duration-slow', '--ease-out', '--ease-spring',
  '--z-dropdown', '--z-overlay',
];

const hexToRgb = (hex: string) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ');

describe('design tokens', () => {
  it('the root block defines every token, with the dark base palette', () => {
    for (const token of [...themedTokens, ...fixedTokens, '--glow-accent', '--glow-danger']) {
      expect(root.has(token), token).toBe(true);
    }
    expect(Object.fromEntries(['--bg-base', '--accent', '--text-primary', '--weight-normal', '--radius-md', '--bg-pattern']
      .map((t) => [t, root.get(t)]))).toEqual({
      '--bg-base': '#08080a', '--accent': '#9d8cf5', '--text-primary': '#e4e4e8', '--weight-normal': '500',
      '--radius-md': '8px', '--bg-pattern': 'none',
    });
  });

  it('every token the sheets read without a fallback is defined on the root', () => {
    const used = new Set([...allText.matchAll(/var\((--[a-z0-9-]+)\s*\)/g)].map((m) => m[1]));
    expect([...used].filter((t) => !root.has(t))).toEqual([]);
  });

  it('the components take colours from tokens, apart from the few fixed ones', () => {
    const fixed = new Set([
      '#ffffff', '#000', '#ccc', '#f8e38f', '#00a2ed', '#e95420', '#5391fe', '#4caf50', '#ff9800',
      '#6366f1', '#34d399', '#10b981',
    ]);
    const fixedRgba = /^rgba\((255, 255, 255|0, 0, 0|9, 9, 11|52, 211, 153|244, 63, 94|99, 102, 241|16, 185, 129), [.\d]+\)$/;
    for (const [name, css] of componentSheets) {
      const text = css.replace(/\/\*[\s\S]*?\*\//g, '');
      const stray = [...text.matchAll(/#[0-9a-fA-F]{3,8}\b|rgba?\([^)]*\)/g)]
        .map((m) => m[0])
        .filter((c) => !fixed.has(c) && !fixedRgba.test(c));
      expect(stray, name).toEqual([]);
    }
  });
});

describe('themes', () => {
  it('has one block for each theme id of the store, and no other', () => {
    expect([...themes.keys()].sort()).toEqual([...themeIds].sort());
  });

  it.each([...themeIds])('%s sets the tokens that complete a theme, and only those', (id) => {
    const decls = themes.get(id)!;
    expect(themedTokens.filter((t) => !decls.has(t))).toEqual([]);
    expect(fixedTokens.filter((t) => decls.has(t))).toEqual([]);
    expect(decls.get('--accent-text')).toBe('#ffffff');
    expect(decls.get('--border-focus')).toBe(decls.get('--accent'));
    const accentRgb = hexToRgb(decls.get('--accent')!);
    for (const token of ['--accent-muted', '--accent-glow', '--border', '--border-strong']) {
      expect(decls.get(token), token).toMatch(new RegExp(`^rgba\\(${accentRgb}, \\.\\d+\\)$`));
    }
    expect(decls.get('--gradient-accent')).toBe(`linear-gradient(135deg, ${decls.get('--accent')}, ${decls.get('--accent-hover')})`);
    expect(decls.get('--gradient-surface')).toBe(`linear-gradient(180deg, ${decls.get('--bg-surface')}, ${decls.get('--bg-base')})`);
    expect(decls.has('--pattern-position')).toBe(id === 'sakura-spring');
    expect(decls.has('--glow-accent')).toBe(id === 'warm-sand' || id === 'lavender-dreams');
  });

  const tiles: Array<[string, number, number, string]> = [
    ['sakura-spring', 80, 80, '#ff6b8a'], ['mint-meadow', 70, 70, '#10b981'], ['sky-clouds', 100, 80, '#0ea5e9'],
    ['golden-hour', 80, 80, '#f59e0b'], ['lavender-dreams', 70, 70, '#7c3aed'], ['forest-morning', 100, 100, '#16a34a'],
    ['ocean-twilight', 120, 80, '#0ea5e9'], ['rose-garden', 80, 80, '#e8a088'], ['butterfly-meadow', 100, 100, '#c084fc'],
    ['snow-crystal', 100, 100, '#60a5fa'], ['peach-blush', 80, 80, '#e8a088'], ['sage-leaf', 100, 100, '#6b8c7e'],
    ['warm-sand', 100, 100, '#b8956a'], ['paper-cream', 200, 200, 'feTurbulence'], ['cotton-cloud', 200, 200, '#64748b'],
    ['cloudy-sky', 200, 150, '#94a3b8'], ['coral-reef', 80, 80, '#f472b6'],
  ];

  it.each(tiles)('%s has a %ix%i pattern tile as a data URL that parses as SVG', (id, width, height, motif) => {
    const value = themes.get(id)!.get('--bg-pattern')!;
    const m = /^url\("data:image\/svg\+xml,([^"]+)"\)$/.exec(value);
    expect(m, value.slice(0, 60)).not.toBeNull();
    const svgText = decodeURIComponent(m![1]);
    const doc = new DOMParser().parseFromString(svgText, 'image/svg+xml');
    expect(doc.querySelector('parsererror')).toBeNull();
    const svg = doc.documentElement;
    expect([svg.getAttribute('width'), svg.getAttribute('height')]).toEqual([String(width), String(height)]);
    expect(svgText).toContain(motif);
  });
});
