import { describe, expect, it } from 'vitest';
import type { NoteFile } from '../../stores/workspaceTypes';
import { autoExpand } from './autoExpand';
import { filterTree } from './filterTree';
import { keepInside, placeMenu } from './menuPlacement';
import { offsetToShow, OVERSCAN_ROWS, ROW_PITCH, rowWindow, WINDOWING_FROM_ROWS, withRow } from './rowWindow';
import { allNoteNames, noteNamesIn, uniqueName } from './noteNaming';
import { sanitizeEntryName } from './sanitizeEntryName';
import { emptySelection, selectionCountText, shiftSelect, toggleSelect, type Selection } from './selection';
import { foldersDepthFirst, notePathsDepthFirst } from './treePaths';
import { visibleRows } from './visibleRows';

const note = (path: string): NoteFile => ({
  path,
  name: path.slice(path.lastIndexOf('/') + 1).replace(/\.md$/, ''),
  is_dir: false,
  children: [],
});
const folder = (path: string, children: NoteFile[]): NoteFile => ({
  path,
  name: path.slice(path.lastIndexOf('/') + 1),
  is_dir: true,
  children,
});

const tree: NoteFile[] = [
  folder('Cmds', [note('Cmds/grep.md'), note('Cmds/cmd-find.md'), folder('Cmds/deep', [note('Cmds/deep/x.md')])]),
  folder('Other', [note('Other/zip.md')]),
  note('cmd-tips.md'),
  note('readme.md'),
];

const names = (entries: NoteFile[]): unknown =>
  entries.map((e) => (e.is_dir ? { [e.name]: names(e.children) } : e.name));

describe('filterTree', () => {
  it.each<[string, unknown]>([
    ['', names(tree)],
    ['   ', names(tree)],
    [' CMD ', [{ Cmds: ['cmd-find'] }, 'cmd-tips']],
    ['deep', [{ Cmds: [{ deep: [] }] }]],
    ['X', [{ Cmds: [{ deep: ['x'] }] }]],
    ['nothing-like-it', []],
  ])('query %j', (query, expected) => {
    expect(names(filterTree(tree, query))).toEqual(expected);
  });
});

describe('selection', () => {
  const order = notePathsDepthFirst(tree);
  const ticked = (s: Selection) => [...s.selectedPaths].sort();

  it('lists notes depth first in the order given', () => {
    expect(order).toEqual(['Cmds/grep.md', 'Cmds/cmd-find.md', 'Cmds/deep/x.md', 'Other/zip.md', 'cmd-tips.md', 'readme.md']);
  });

  it('extends from the last toggled note in either direction and removes nothing', () => {
    let s = toggleSelect(emptySelection, 'Cmds/cmd-find.md');
    s = shiftSelect(s, 'Other/zip.md', order);
    expect(ticked(s)).toEqual(['Cmds/cmd-find.md', 'Cmds/deep/x.md', 'Other/zip.md']);
    expect(s.lastSelectedPath).toBe('Cmds/cmd-find.md');
    s = shiftSelect(s, 'Cmds/deep/x.md', order);
    expect(ticked(s)).toEqual(['Cmds/cmd-find.md', 'Cmds/deep/x.md', 'Other/zip.md']);
    s = shiftSelect(s, 'Cmds/grep.md', order);
    expect(ticked(s)).toEqual(['Cmds/cmd-find.md', 'Cmds/deep/x.md', 'Cmds/grep.md', 'Other/zip.md']);
  });

  it.each<[string, string | null]>([
    ['no start', null],
    ['a start that left the tree', 'gone.md'],
  ])('toggles the clicked note with %s', (_name, last) => {
    const s = shiftSelect({ selectedPaths: new Set(['readme.md']), lastSelectedPath: last }, 'readme.md', order);
    expect(ticked(s)).toEqual([]);
    expect(s.lastSelectedPath).toBe('readme.md');
  });

  it.each([[0, '0'], [99, '99'], [100, '99+'], [120, '99+']])('counts %i as %s', (count, text) => {
    expect(selectionCountText(count)).toBe(text);
  });
});

describe('new-note naming', () => {
  it.each<[string, string[], string]>([
    ['Untitled', [], 'Untitled'],
    ['Untitled', ['untitled'], 'Untitled 2'],
    ['Untitled', ['UNTITLED', 'untitled 2', 'Untitled 4'], 'Untitled 3'],
    ['未命名', ['未命名'], '未命名 2'],
  ])('%s among %j is %s', (base, taken, expected) => {
    expect(uniqueName(base, taken)).toBe(expected);
  });

  it('counts notes of every folder for the toolbar, only the folder itself for a folder', () => {
    const t = [folder('a', [note('a/Untitled.md'), folder('a/b', [note('a/b/untitled 2.md')])]), note('x.md')];
    expect(uniqueName('Untitled', allNoteNames(t))).toBe('Untitled 3');
    expect(uniqueName('Untitled', noteNamesIn(t, 'a'))).toBe('Untitled 2');
    expect(uniqueName('Untitled', noteNamesIn(t, 'a/b'))).toBe('Untitled');
    expect(uniqueName('Untitled', noteNamesIn(t, ''))).toBe('Untitled');
  });
});

describe('sanitizeEntryName', () => {
  it.each([
    ['  My:Cat?  ', 'MyCat'],
    ['notes...', 'notes'],
    ['a. .', 'a.'],
    ['a<b>c"d\\e|f*g\u0000h\u001fi', 'abcdefghi'],
    ['Linux/net//', 'Linux/net'],
    ['.hidden', '.hidden'],
    ['???', ''],
    ['   ', ''],
    ['中文 名', '中文 名'],
  ])('%j becomes %j', (typed, expected) => {
    expect(sanitizeEntryName(typed)).toBe(expected);
  });
});

describe('menu placement', () => {
  const viewport = { width: 1200, height: 800 };
  it.each([
    [{ x: 100, y: 100 }, { x: 100, y: 100 }],
    [{ x: 1190, y: 790 }, { x: 1032, y: 672 }],
    [{ x: 1032, y: 672 }, { x: 1032, y: 672 }],
    [{ x: 1033, y: 673 }, { x: 1032, y: 672 }],
    [{ x: 2, y: -5 }, { x: 8, y: 8 }],
  ])('a press at %j opens the menu at %j', (pointer, expected) => {
    expect(placeMenu(pointer, viewport)).toEqual(expected);
  });

  it('keeps a window too small for the menu at the margin', () => {
    expect(placeMenu({ x: 50, y: 50 }, { width: 100, height: 100 })).toEqual({ x: 8, y: 8 });
  });

  it('moves a measured menu that is larger than assumed back inside', () => {
    expect(keepInside({ x: 1032, y: 672 }, { width: 180, height: 190 }, viewport)).toEqual({ x: 1012, y: 602 });
    expect(keepInside({ x: 100, y: 100 }, { width: 180, height: 190 }, viewport)).toEqual({ x: 100, y: 100 });
  });
});

describe('automatic opening of folders', () => {
  it('opens all on first display, then only new folders; an empty tree forgets', () => {
    let state = autoExpand(new Set(), new Set(), ['a', 'a/b', 'c']);
    expect([...state.expanded].sort()).toEqual(['a', 'a/b', 'c']);
    state.expanded.delete('a');
    state = autoExpand(state.known, state.expanded, ['a', 'a/b', 'c', 'd']);
    expect([...state.expanded].sort()).toEqual(['a/b', 'c', 'd']);
    state = autoExpand(state.known, state.expanded, []);
    expect(state.known.size + state.expanded.size).toBe(0);
  });
});

describe('folder list of the move dialog', () => {
  it('puts parents before children with their depth', () => {
    expect(foldersDepthFirst(tree)).toEqual([
      { path: 'Cmds', name: 'Cmds', depth: 0 },
      { path: 'Cmds/deep', name: 'deep', depth: 1 },
      { path: 'Other', name: 'Other', depth: 0 },
    ]);
  });
});

describe('rows of a long tree', () => {
  const many = 10_000;
  const view = 10 * ROW_PITCH;
  it.each<[string, number, number, number, [number, number]]>([
    ['a small tree whole, wherever the view is', WINDOWING_FROM_ROWS, 4000, view, [0, WINDOWING_FROM_ROWS]],
    ['the top with the overscan below', many, 0, view, [0, 10 + OVERSCAN_ROWS]],
    ['a view that begins above the first row', many, -50, view, [0, 9 + OVERSCAN_ROWS]],
    ['a view in the middle, part rows at both edges', many, 1000 * ROW_PITCH + 5, view, [1000 - OVERSCAN_ROWS, 1011 + OVERSCAN_ROWS]],
    ['the bottom without rows past the end', many, (many - 10) * ROW_PITCH, view, [many - 10 - OVERSCAN_ROWS, many]],
    ['a view scrolled past the end', many, (many + 50) * ROW_PITCH, view, [many, many]],
  ])('builds %s', (_, count, offset, height, [start, end]) => {
    expect(rowWindow(count, offset, height)).toEqual({ start, end });
  });

  it('keeps a row outside the range built and scrolls a row into view only when needed', () => {
    expect(withRow({ start: 100, end: 130 }, 5000)).toEqual({ start: 100, end: 5001 });
    expect(withRow({ start: 100, end: 130 }, -1)).toEqual({ start: 100, end: 130 });
    expect(offsetToShow(20, 0, view)).toBe(21 * ROW_PITCH - view);
    expect(offsetToShow(3, 10 * ROW_PITCH, view)).toBe(3 * ROW_PITCH);
    expect(offsetToShow(12, 10 * ROW_PITCH, view)).toBeNull();
  });

  it('lists the rows under open folders only, depth first', () => {
    const tree = [folder('a', [folder('a/b', [note('a/b/x.md')]), note('a/y.md')]), folder('c', [note('c/z.md')]), note('t.md')];
    const rows = visibleRows(tree, new Set(['a', 'a/b']));
    expect(rows.map((r) => [r.entry.path, r.depth])).toEqual([['a', 0], ['a/b', 1], ['a/b/x.md', 2], ['a/y.md', 1], ['c', 0], ['t.md', 0]]);
  });
});
