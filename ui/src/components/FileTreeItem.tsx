import { ChevronRight, FileText, Folder, FolderOpen } from 'lucide-react';
import type { MouseEvent } from 'react';
import type { NoteFile } from '../stores/workspaceTypes';
import type { FileTreeProps } from './FileTree';
import { InlineRenameInput } from './InlineRenameInput';

interface Props extends FileTreeProps {
  entry: NoteFile;
  depth: number;
  onContextMenuAt(entry: NoteFile, event: MouseEvent): void;
}

const icon = { size: 15, strokeWidth: 2, 'aria-hidden': true } as const;

export function FileTreeItem(props: Props) {
  const { entry, depth, inlineRenameTarget, expandedPaths, onContextMenuAt } = props;
  const renaming = inlineRenameTarget?.path === entry.path;
  const inset = { paddingLeft: depth * 16 + 4 };
  const name = renaming ? (
    <InlineRenameInput name={inlineRenameTarget.name} onCommit={(text) => props.onRenameInline(entry.path, text)} />
  ) : (
    <span className="file-name">{entry.name}</span>
  );
  const openMenu = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    onContextMenuAt(entry, event);
  };

  if (entry.is_dir) {
    const open = expandedPaths.has(entry.path);
    return (
      <div className="file-tree-node" role="none">
        <div
          className={open ? 'file-tree-item folder expanded' : 'file-tree-item folder'}
          role="treeitem"
          aria-expanded={open}
          data-path={entry.path}
          onClick={() => {
            if (!renaming) props.onToggleFolder(entry.path);
          }}
          onContextMenu={openMenu}
        >
          <div className="row-content" style={inset}>
            <ChevronRight size={12} strokeWidth={2} aria-hidden className={open ? 'folder-chevron expanded' : 'folder-chevron'} />
            {open ? <FolderOpen {...icon} className="folder-icon" /> : <Folder {...icon} className="folder-icon" />}
            {name}
          </div>
        </div>
        {open && (
          <div className="file-tree-children" role="group">
            {(entry.children ?? []).map((child) => (
              <FileTreeItem key={child.path} {...props} entry={child} depth={depth + 1} />
            ))}
          </div>
        )}
      </div>
    );
  }

  const ticked = props.selectedPaths.has(entry.path);
  const classes = ['file-tree-item'];
  if (props.selectedPath === entry.path) classes.push('active');
  if (props.isSelectionMode || ticked) classes.push('revealed');
  return (
    <div
      className={classes.join(' ')}
      role="treeitem"
      aria-selected={props.selectedPath === entry.path}
      data-path={entry.path}
      onClick={(event) => {
        if (renaming) return;
        if (event.ctrlKey || event.metaKey) props.onToggleSelect(entry.path);
        else if (event.shiftKey) props.onShiftSelect(entry.path);
        else props.onSelect(entry.path);
      }}
      onContextMenu={openMenu}
    >
      <div className="row-content" style={inset}>
        <span
          className={ticked ? 'checkbox-wrapper visible' : 'checkbox-wrapper'}
          onClick={(event) => event.stopPropagation()}
        >
          <input
            type="checkbox"
            className="file-checkbox"
            checked={ticked}
            aria-label={entry.name}
            onChange={() => props.onToggleSelect(entry.path)}
          />
        </span>
        <FileText {...icon} className="file-icon" />
        {name}
      </div>
    </div>
  );
}
