import { useMemo, useState } from 'react';
import { useLanguage } from '../i18n/useLanguage';
import type { NoteFile } from '../stores/workspaceTypes';
import { DialogFrame } from './DialogFrame';
import { findEntry, foldersDepthFirst } from './tree/treePaths';

export interface MoveRequest {
  notePath: string;
  destination: string;
}

interface Props {
  tree: NoteFile[];
  request: MoveRequest;
  onDestinationChange(destination: string): void;
  onMove(): Promise<void>;
  onClose(): void;
}

const indentUnit = '\u00a0\u00a0';

/** Chooses the folder a note moves to; shown only while the note is still in the tree. */
export function MoveNoteDialog({ tree, request, onDestinationChange, onMove, onClose }: Props) {
  const { t } = useLanguage();
  const note = useMemo(() => findEntry(tree, request.notePath), [tree, request.notePath]);
  const folders = useMemo(() => foldersDepthFirst(tree), [tree]);
  const [moving, setMoving] = useState(false);
  if (!note || note.is_dir) return null;

  const move = () => {
    setMoving(true);
    onMove().finally(() => setMoving(false));
  };

  return (
    <DialogFrame
      title={t('moveNoteTitle')}
      className="move-note-dialog"
      closeIcon="with-tooltip"
      modal
      portal
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn-secondary" onClick={onClose}>
            {t('cancel')}
          </button>
          <button type="button" className="btn btn-primary" disabled={moving} onClick={move}>
            {t('moveTo')}
          </button>
        </>
      }
    >
      <p>{t('moveNotePrompt', { name: note.name })}</p>
      <div className="form-group">
        <label className="form-label" htmlFor="move-note-destination">
          {t('destinationFolder')}
        </label>
        <select
          id="move-note-destination"
          className="form-select"
          value={request.destination}
          onChange={(event) => onDestinationChange(event.target.value)}
        >
          <option value="">{t('rootDirectory')}</option>
          {folders.map((folder) => (
            <option key={folder.path} value={folder.path}>
              {indentUnit.repeat(folder.depth) + folder.name}
            </option>
          ))}
        </select>
      </div>
    </DialogFrame>
  );
}
