import { useCallback, useState, type MouseEvent } from 'react';
import type { NoteFile } from '../stores/workspaceTypes';
import { FileTreeItem } from './FileTreeItem';
import { TreeContextMenu } from './TreeContextMenu';
import { placeMenu, type Point } from './tree/menuPlacement';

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

export function FileTree({ tree, ...props }: FileTreeProps & { tree: NoteFile[] }) {
  // The row whose menu is open; one menu at a time.
  const [activeContextEntry, setActiveContextEntry] = useState<NoteFile | null>(null);
  const [menuPosition, setMenuPosition] = useState<Point>({ x: 0, y: 0 });
  const closeMenu = useCallback(() => setActiveContextEntry(null), []);

  const openMenu = useCallback((entry: NoteFile, event: MouseEvent) => {
    setMenuPosition(placeMenu({ x: event.clientX, y: event.clientY }, { width: window.innerWidth, height: window.innerHeight }));
    setActiveContextEntry(entry);
  }, []);

  const entry = activeContextEntry;
  return (
    <div className="file-tree" role="tree">
      {tree.map((child) => (
        <FileTreeItem key={child.path} {...props} entry={child} depth={0} onContextMenuAt={openMenu} />
      ))}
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
