import { cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { NoteFile } from '../stores/workspaceTypes';
import { FileTree, type FileTreeProps } from './FileTree';
import { ROW_PITCH } from './tree/rowWindow';

// 100 folders of 99 notes, all open: 10,000 rows.
const folders: NoteFile[] = Array.from({ length: 100 }, (_, f) => {
  const path = `f${String(f).padStart(3, '0')}`;
  const children = Array.from({ length: 99 }, (_, n) => ({ path: `${path}/n${n}.md`, name: `n${n}`, is_dir: false, children: [] }));
  return { path, name: path, is_dir: true, children };
});

function props(overrides: Partial<FileTreeProps> = {}): FileTreeProps {
  const none = vi.fn();
  return {
    selectedPath: '',
    selectedPaths: new Set(),
    lastSelectedPath: null,
    isSelectionMode: false,
    inlineRenameTarget: null,
    expandedPaths: new Set(folders.map((f) => f.path)),
    onSelect: none,
    onDelete: none,
    onRenameInline: none,
    onStartRename: none,
    onCreateNoteInFolder: none,
    onRevealInFolder: none,
    onRequestMoveNote: none,
    onToggleSelect: none,
    onShiftSelect: none,
    onToggleFolder: none,
    ...overrides,
  };
}

const rowPaths = () => [...document.querySelectorAll('.file-tree-item')].map((e) => e.getAttribute('data-path'));
const spacerHeights = () => [...document.querySelectorAll<HTMLElement>('.file-tree-spacer')].map((e) => parseFloat(e.style.height));

afterEach(cleanup);

describe('a long tree', () => {
  it('builds a bounded run of rows that follows scrolling and the open note, keeping the full height', () => {
    const { container, rerender } = render(<div><FileTree tree={folders} {...props()} /></div>);
    const scroller = container.firstElementChild as HTMLElement;
    // No layout here: the scroll position is a plain value.
    Object.defineProperty(scroller, 'scrollTop', { value: 0, writable: true });
    const built = rowPaths();
    expect(built.length).toBeLessThan(100);
    expect(built.slice(0, 2)).toEqual(['f000', 'f000/n0.md']);
    expect(spacerHeights()).toEqual([(10_000 - built.length) * ROW_PITCH]);

    scroller.scrollTop = 5000 * ROW_PITCH;
    fireEvent.scroll(scroller);
    const scrolled = rowPaths();
    expect(scrolled).toEqual(expect.arrayContaining(['f050', 'f050/n20.md'])); // rows 5000 and 5021
    expect(scrolled).not.toContain('f000');
    const [above, below] = spacerHeights();
    expect(above + scrolled.length * ROW_PITCH + below).toBe(10_000 * ROW_PITCH);

    const onSelect = vi.fn();
    rerender(<div><FileTree tree={folders} {...props({ selectedPath: 'f090/n3.md', onSelect })} /></div>);
    expect(scroller.scrollTop).toBe(9005 * ROW_PITCH - window.innerHeight); // row 9004 at the bottom edge
    fireEvent.scroll(scroller);
    const open = document.querySelector('.file-tree-item.active') as HTMLElement;
    expect(open.dataset.path).toBe('f090/n3.md');
    fireEvent.click(open.nextElementSibling as HTMLElement);
    expect(onSelect).toHaveBeenCalledWith('f090/n4.md');
  });
});
