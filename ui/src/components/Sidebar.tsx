import { FolderPlus, Trash2 } from 'lucide-react';
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useLanguage } from '../i18n/useLanguage';
import { useNoteStore } from '../stores/noteStore';
import { useUiStore } from '../stores/uiStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import type { NoteFile } from '../stores/workspaceTypes';
import { DeleteConfirmDialog, type DeleteRequest } from './DeleteConfirmDialog';
import { FileTree, type RenameTarget } from './FileTree';
import { MoveNoteDialog, type MoveRequest } from './MoveNoteDialog';
import { NewCategoryRow } from './NewCategoryRow';
import { createUntitledNoteIn } from './noteCreation';
import {
  commitRename,
  createCategory,
  deleteItem,
  deleteTicked,
  moveNoteTo,
  openNoteFromTree,
  revealInFileManager,
} from './sidebarOperations';
import { autoExpand } from './tree/autoExpand';
import { filterTree } from './tree/filterTree';
import { emptySelection, selectionCountText, shiftSelect, toggleSelect, type Selection } from './tree/selection';
import { folderAndAncestors, foldersDepthFirst, notePathsDepthFirst, parentPath } from './tree/treePaths';

const folderPaths = (tree: NoteFile[]) => foldersDepthFirst(tree).map((folder) => folder.path);

function useExpandedFolders() {
  const fileTree = useWorkspaceStore((s) => s.fileTree);
  // The tree that is there at the first display opens in that render: built once, and opened.
  const [first] = useState(() => autoExpand(new Set(), new Set(), folderPaths(fileTree)));
  const [expandedPaths, setExpandedPaths] = useState<ReadonlySet<string>>(first.expanded);
  const known = useRef<ReadonlySet<string>>(first.known);
  const expandedFor = useRef(fileTree);

  // Before paint, so a tree never shows its folders closed for one frame.
  useLayoutEffect(() => {
    if (expandedFor.current === fileTree) return;
    expandedFor.current = fileTree;
    const folders = folderPaths(fileTree);
    setExpandedPaths((expanded) => {
      const next = autoExpand(known.current, expanded, folders);
      known.current = next.known;
      return next.expanded;
    });
  }, [fileTree]);

  const toggleFolder = useCallback((path: string) => {
    setExpandedPaths((expanded) => {
      const next = new Set(expanded);
      if (!next.delete(path)) next.add(path);
      return next;
    });
  }, []);

  const expandWithAncestors = useCallback((folderPath: string) => {
    setExpandedPaths((expanded) => new Set([...expanded, ...folderAndAncestors(folderPath)]));
  }, []);

  return { expandedPaths, toggleFolder, expandWithAncestors };
}

export function Sidebar() {
  const { t } = useLanguage();
  const fileTree = useWorkspaceStore((s) => s.fileTree);
  const searchQuery = useUiStore((s) => s.searchQuery);
  const openPath = useNoteStore((s) => s.currentNote?.file_path ?? '');

  const shownTree = useMemo(() => filterTree(fileTree, searchQuery), [fileTree, searchQuery]);
  const notesInOrder = useMemo(() => notePathsDepthFirst(fileTree), [fileTree]);
  const { expandedPaths, toggleFolder, expandWithAncestors } = useExpandedFolders();

  const [selection, setSelection] = useState<Selection>(emptySelection);
  const [inlineRenameTarget, setInlineRenameTarget] = useState<RenameTarget | null>(null);
  const [deleteRequest, setDeleteRequest] = useState<DeleteRequest | null>(null);
  const [moveRequest, setMoveRequest] = useState<MoveRequest | null>(null);
  const [newCategory, setNewCategory] = useState<{ shown: boolean; text: string }>({ shown: false, text: '' });

  const isSelectionMode = selection.selectedPaths.size > 0;
  const hideNewCategory = () => setNewCategory({ shown: false, text: '' });
  const closeDelete = useCallback(() => setDeleteRequest(null), []);
  const closeMove = useCallback(() => setMoveRequest(null), []);

  const confirmNewCategory = () => {
    const typed = newCategory.text;
    void createCategory(typed).finally(hideNewCategory);
  };

  const confirmDelete = async () => {
    const request = deleteRequest;
    if (!request) return;
    if (request.kind === 'item') {
      await deleteItem(request.path, request.isDir, closeDelete);
      return;
    }
    await deleteTicked([...selection.selectedPaths], () => {
      setSelection(emptySelection);
      closeDelete();
    });
  };

  const confirmMove = async () => {
    const request = moveRequest;
    if (!request) return;
    const outcome = await moveNoteTo(request.notePath, request.destination, expandWithAncestors);
    if (outcome === 'close') closeMove();
  };

  return (
    <aside className="sidebar">
      <div className="sidebar-header">
        <span className="sidebar-title">{t('categories')}</span>
        <button
          type="button"
          className="sidebar-icon-btn"
          title={t('newCategory')}
          aria-label={t('newCategory')}
          onClick={() => setNewCategory((row) => ({ ...row, shown: true }))}
        >
          <FolderPlus size={15} strokeWidth={2} aria-hidden />
        </button>
      </div>
      {newCategory.shown && (
        <NewCategoryRow
          text={newCategory.text}
          onTextChange={(text) => setNewCategory({ shown: true, text })}
          onConfirm={confirmNewCategory}
          onCancel={hideNewCategory}
        />
      )}
      {isSelectionMode && (
        <div className="batch-bar">
          <span className="batch-count">
            {selectionCountText(selection.selectedPaths.size)} {t('selected')}
          </span>
          <button
            type="button"
            className="batch-btn"
            onClick={() => setSelection((s) => ({ ...s, selectedPaths: new Set(notesInOrder) }))}
          >
            {t('all')}
          </button>
          <button type="button" className="batch-btn" onClick={() => setSelection(emptySelection)}>
            {t('clear')}
          </button>
          <button
            type="button"
            className="batch-btn danger"
            onClick={() => setDeleteRequest({ kind: 'batch', count: selection.selectedPaths.size })}
          >
            <Trash2 size={13} strokeWidth={2} aria-hidden />
            <span>{t('delete')}</span>
          </button>
        </div>
      )}
      <div className="sidebar-content">
        {shownTree.length === 0 ? (
          <div className="sidebar-empty">{t('noNotesYet')}</div>
        ) : (
          <FileTree
            tree={shownTree}
            selectedPath={openPath}
            selectedPaths={selection.selectedPaths}
            lastSelectedPath={selection.lastSelectedPath}
            isSelectionMode={isSelectionMode}
            inlineRenameTarget={inlineRenameTarget}
            expandedPaths={expandedPaths}
            onSelect={(path) => void openNoteFromTree(path)}
            onDelete={(path, isDir) => setDeleteRequest({ kind: 'item', path, isDir })}
            onStartRename={setInlineRenameTarget}
            onRenameInline={(path, text) => {
              setInlineRenameTarget(null);
              commitRename(path, text);
            }}
            onCreateNoteInFolder={(folderPath) => void createUntitledNoteIn(folderPath, () => expandWithAncestors(folderPath))}
            onRevealInFolder={(path, isDir) => void revealInFileManager(path, isDir)}
            onRequestMoveNote={(path) => setMoveRequest({ notePath: path, destination: parentPath(path) })}
            onToggleSelect={(path) => setSelection((s) => toggleSelect(s, path))}
            onShiftSelect={(path) => setSelection((s) => shiftSelect(s, path, notesInOrder))}
            onToggleFolder={toggleFolder}
          />
        )}
      </div>
      {moveRequest && (
        <MoveNoteDialog
          tree={fileTree}
          request={moveRequest}
          onDestinationChange={(destination) => setMoveRequest({ ...moveRequest, destination })}
          onMove={confirmMove}
          onClose={closeMove}
        />
      )}
      {deleteRequest && <DeleteConfirmDialog request={deleteRequest} onConfirm={confirmDelete} onClose={closeDelete} />}
    </aside>
  );
}
