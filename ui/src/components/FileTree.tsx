import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { NoteFile } from '../stores/workspaceTypes';
import { watchScroller } from '../watchScroller';
import { FileTreeItem, type RowActions } from './FileTreeItem';
import { TreeContextMenu } from './TreeContextMenu';
import { placeMenu, type Point } from './tree/menuPlacement';
import { offsetToShow, ROW_PITCH, rowWindow, withRow } from './tree/rowWindow';
import { visibleRows } from './tree/visibleRows';

export interface RenameTarget {
  path: string;
  name: string;
}

/** What the sidebar hands to the tree and each of its rows. */
export interface FileTreeProps {
  selectedPath: string;
  selectedPaths: ReadonlySet<string>;
  lastSelectedPath: string | null;
  isSelectionMode: boolean;
  inlineRenameTarget: RenameTarget | null;
  expandedPaths: ReadonlySet<string>;
  onSelect(path: string): void;
  onDelete(path: string, isDir: boolean): void;
  onRenameInline(path: string, newName: string): void;
  onStartRename(target: RenameTarget): void;
  onCreateNoteInFolder(folderPath: string): void;
  onRevealInFolder(path: string, isDir: boolean): void;
  onRequestMoveNote(path: string): void;
  onToggleSelect(path: string): void;
  onShiftSelect(path: string): void;
  onToggleFolder(path: string): void;
}

interface View {
  /** How far the scrolled view's top is below the first row's top, in px. */
  offset: number;
  height: number;
}

/** Where the tree's rows begin inside the element that scrolls it, in that element's content. */
function rowsTopIn(scroller: HTMLElement, tree: HTMLElement): number {
  const padding = Number.parseFloat(getComputedStyle(tree).paddingTop) || 0;
  // The sidebar's scroller is positioned, so offsetTop is already in its content and does not move with scrolling.
  if (tree.offsetParent === scroller || tree.offsetParent === null) return tree.offsetTop + padding;
  return tree.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop + padding;
}

function viewOf(scroller: HTMLElement, tree: HTMLElement): View {
  // Before layout (or without one) the window's height is the best guess of what will show.
  const height = scroller.clientHeight || window.innerHeight;
  return { offset: scroller.scrollTop - rowsTopIn(scroller, tree), height };
}

/**
 * The tree scrolls inside its parent element. Long trees build only the rows in and near the
 * view, between two spacers that keep the scroll height of the whole list.
 */
export function FileTree({ tree, ...props }: FileTreeProps & { tree: NoteFile[] }) {
  // The row whose menu is open; one menu at a time.
  const [activeContextEntry, setActiveContextEntry] = useState<NoteFile | null>(null);
  const [menuPosition, setMenuPosition] = useState<Point>({ x: 0, y: 0 });
  const closeMenu = useCallback(() => setActiveContextEntry(null), []);
  const treeRef = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<View>({ offset: 0, height: window.innerHeight });

  const { expandedPaths, selectedPath, selectedPaths, isSelectionMode, inlineRenameTarget } = props;
  const rows = useMemo(() => visibleRows(tree, expandedPaths), [tree, expandedPaths]);

  // The sidebar hands new functions on every render; the rows get one lasting object that
  // calls the latest ones.
  const latest = useRef(props);
  latest.current = props;
  const actions = useMemo<RowActions>(
    () => ({
      onRowClick(entry, event) {
        const p = latest.current;
        if (entry.is_dir) p.onToggleFolder(entry.path);
        else if (event.ctrlKey || event.metaKey) p.onToggleSelect(entry.path);
        else if (event.shiftKey) p.onShiftSelect(entry.path);
        else p.onSelect(entry.path);
      },
      onContextMenuAt(entry, event) {
        setMenuPosition(placeMenu({ x: event.clientX, y: event.clientY }, { width: window.innerWidth, height: window.innerHeight }));
        setActiveContextEntry(entry);
      },
      onToggleSelect: (path) => latest.current.onToggleSelect(path),
      onRenameInline: (path, text) => latest.current.onRenameInline(path, text),
    }),
    [],
  );

  const measure = useCallback(() => {
    const element = treeRef.current;
    const scroller = element?.parentElement;
    if (!element || !scroller) return;
    setView((old) => {
      const now = viewOf(scroller, element);
      return now.offset === old.offset && now.height === old.height ? old : now;
    });
  }, []);

  useLayoutEffect(() => {
    const scroller = treeRef.current?.parentElement;
    if (!scroller) return;
    return watchScroller(scroller, measure);
  }, [measure]);

  // A shorter list (a closed folder, a search) can pull the scroll position up with it.
  useLayoutEffect(measure, [measure, rows]);

  // The open note's row is brought into view when another note opens, also when its row only
  // turns up with a later tree (a note just made), and at first display.
  const toReveal = useRef<string | null>(selectedPath === '' ? null : selectedPath);
  const shownPath = useRef(selectedPath);
  if (shownPath.current !== selectedPath) {
    shownPath.current = selectedPath;
    toReveal.current = selectedPath === '' ? null : selectedPath;
  }
  useLayoutEffect(() => {
    const path = toReveal.current;
    const element = treeRef.current;
    const scroller = element?.parentElement;
    if (path === null || !element || !scroller) return;
    const index = rows.findIndex((row) => row.entry.path === path);
    if (index < 0) return;
    toReveal.current = null;
    const now = viewOf(scroller, element);
    const offset = offsetToShow(index, now.offset, now.height);
    if (offset === null) return;
    scroller.scrollTop = offset + rowsTopIn(scroller, element);
    measure(); // now, not with the scroll event after the next paint
  }, [measure, rows, selectedPath]);

  // A row being renamed stays built while scrolled away, so its field keeps what was typed.
  const renameIndex = inlineRenameTarget ? rows.findIndex((row) => row.entry.path === inlineRenameTarget.path) : -1;
  const range = withRow(rowWindow(rows.length, view.offset, view.height), renameIndex);

  const built = [];
  for (let i = range.start; i < range.end; i += 1) {
    const { entry, depth } = rows[i];
    const ticked = !entry.is_dir && selectedPaths.has(entry.path);
    built.push(
      <FileTreeItem
        key={entry.path}
        entry={entry}
        depth={depth}
        open={entry.is_dir && expandedPaths.has(entry.path)}
        active={!entry.is_dir && entry.path === selectedPath}
        ticked={ticked}
        revealed={!entry.is_dir && (isSelectionMode || ticked)}
        renameName={inlineRenameTarget?.path === entry.path ? inlineRenameTarget.name : null}
        actions={actions}
      />,
    );
  }

  const entry = activeContextEntry;
  return (
    <div className="file-tree" role="tree" ref={treeRef}>
      {range.start > 0 && <div className="file-tree-spacer" aria-hidden style={{ height: range.start * ROW_PITCH }} />}
      {built}
      {range.end < rows.length && (
        <div className="file-tree-spacer" aria-hidden style={{ height: (rows.length - range.end) * ROW_PITCH }} />
      )}
      {entry && (
        <TreeContextMenu
          isDir={entry.is_dir}
          position={menuPosition}
          onClose={closeMenu}
          onOpen={() => props.onSelect(entry.path)}
          onCreateNote={() => props.onCreateNoteInFolder(entry.path)}
          onReveal={() => props.onRevealInFolder(entry.path, entry.is_dir)}
          onMove={() => props.onRequestMoveNote(entry.path)}
          onRename={() => props.onStartRename({ path: entry.path, name: entry.name })}
          onDelete={() => props.onDelete(entry.path, entry.is_dir)}
        />
      )}
    </div>
  );
}
