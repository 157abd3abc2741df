import { ChevronRight, FileText, Folder, FolderOpen } from 'lucide-react';
import { memo, type MouseEvent } from 'react';
import type { NoteFile } from '../stores/workspaceTypes';
import { InlineRenameInput } from './InlineRenameInput';

/** What a row does; one object for the whole tree, so it never makes a row draw again. */
export interface RowActions {
  onRowClick(entry: NoteFile, event: MouseEvent): void;
  onContextMenuAt(entry: NoteFile, event: MouseEvent): void;
  onToggleSelect(path: string): void;
  onRenameInline(path: string, newName: string): void;
}

interface Props {
  entry: NoteFile;
  depth: number;
  /** Folders: shown open. */
  open: boolean;
  /** Notes: the open note. */
  active: boolean;
  ticked: boolean;
  revealed: boolean;
  /** The name in the rename field while this row is being renamed. */
  renameName: string | null;
  actions: RowActions;
}

const icon = { size: 15, strokeWidth: 2, 'aria-hidden': true } as const;

// Only plain values and the shared actions come in, so a row draws again only when it changes.
export const FileTreeItem = memo(function FileTreeItem(props: Props) {
  const { entry, depth, renameName, actions } = props;
  const renaming = renameName !== null;
  const inset = { paddingLeft: depth * 16 + 4 };
  const name = renaming ? (
    <InlineRenameInput name={renameName} onCommit={(text) => actions.onRenameInline(entry.path, text)} />
  ) : (
    <span className="file-name">{entry.name}</span>
  );
  const openMenu = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    actions.onContextMenuAt(entry, event);
  };
  const click = (event: MouseEvent) => {
    if (!renaming) actions.onRowClick(entry, event);
  };

  if (entry.is_dir) {
    const { open } = props;
    return (
      <div
        className={open ? 'file-tree-item folder expanded' : 'file-tree-item folder'}
        role="treeitem"
        aria-level={depth + 1}
        aria-expanded={open}
        data-path={entry.path}
        onClick={click}
        onContextMenu={openMenu}
      >
        <div className="row-content" style={inset}>
          <ChevronRight size={12} strokeWidth={2} aria-hidden className={open ? 'folder-chevron expanded' : 'folder-chevron'} />
          {open ? <FolderOpen {...icon} className="folder-icon" /> : <Folder {...icon} className="folder-icon" />}
          {name}
        </div>
      </div>
    );
  }

  const { active, ticked } = props;
  const classes = ['file-tree-item'];
  if (active) classes.push('active');
  if (props.revealed) classes.push('revealed');
  return (
    <div
      className={classes.join(' ')}
      role="treeitem"
      aria-level={depth + 1}
      aria-selected={active}
      data-path={entry.path}
      onClick={click}
      onContextMenu={openMenu}
    >
      <div className="row-content" style={inset}>
        <span className={ticked ? 'checkbox-wrapper visible' : 'checkbox-wrapper'} onClick={(event) => event.stopPropagation()}>
          <input
            type="checkbox"
            className="file-checkbox"
            checked={ticked}
            aria-label={entry.name}
            onChange={() => actions.onToggleSelect(entry.path)}
          />
        </span>
        <FileText {...icon} className="file-icon" />
        {name}
      </div>
    </div>
  );
});
