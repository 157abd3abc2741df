// Images in the workspace that no note refers to, and their deletion after a confirmation.
import { AlertCircle, Check, Image, Loader2, RefreshCw, Square, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { invokeCommand } from '../../host';
import { useLanguage } from '../../i18n/useLanguage';
import { DialogFrame } from '../DialogFrame';
import { imageSizeText } from './sizeText';

/** The fields of an asset record the dialog shows. */
export interface OrphanedAsset {
  id: string;
  ext: string;
  storage_path: string;
  original_name?: string | null;
  size_bytes: number;
}

type DeletionKind = 'selected' | 'all';

function displayName(asset: OrphanedAsset): string {
  return asset.original_name || asset.storage_path.split('/').pop() || asset.id;
}

function sumSizes(assets: OrphanedAsset[]): number {
  return assets.reduce((total, asset) => total + asset.size_bytes, 0);
}

export function ImageCleanupDialog({ workspacePath, onClose }: { workspacePath: string; onClose(): void }) {
  const { t } = useLanguage();
  const [assets, setAssets] = useState<OrphanedAsset[]>([]);
  const [loading, setLoading] = useState(true);
  const [rebuilding, setRebuilding] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const [confirming, setConfirming] = useState<{ kind: DeletionKind; count: number } | null>(null);

  const load = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      setAssets(await invokeCommand<OrphanedAsset[]>('get_orphaned_assets', { workspacePath }));
    } catch (failure) {
      setError(String(failure));
    } finally {
      setLoading(false);
    }
  }, [workspacePath]);

  useEffect(() => {
    void load();
  }, [load]);

  const rebuild = async () => {
    setRebuilding(true);
    setError(null);
    try {
      await invokeCommand('rebuild_image_index', { workspacePath });
      await load();
    } catch (failure) {
      setError(String(failure));
    } finally {
      setRebuilding(false);
    }
  };

  const remove = async (kind: DeletionKind) => {
    setDeleting(true);
    setError(null);
    const chosen = kind === 'all' ? assets : assets.filter((asset) => ticked.has(asset.storage_path));
    try {
      await invokeCommand('delete_orphaned_assets', {
        workspacePath,
        assetPaths: chosen.map((asset) => asset.storage_path),
      });
      setTicked(new Set());
      await load();
    } catch (failure) {
      setError(String(failure));
    } finally {
      setDeleting(false);
      setConfirming(null);
    }
  };

  const toggle = (path: string) =>
    setTicked((previous) => {
      const next = new Set(previous);
      if (!next.delete(path)) next.add(path);
      return next;
    });

  const tickedAssets = assets.filter((asset) => ticked.has(asset.storage_path));

  let body;
  if (loading) {
    body = (
      <div className="img-cleanup-state">
        <Loader2 size={24} className="spin" />
        <span>{t('loadingOrphanedImages')}</span>
      </div>
    );
  } else if (assets.length === 0) {
    body = (
      <div className="img-cleanup-state success">
        <Check size={24} />
        <span>{t('noOrphanedImagesFound')}</span>
      </div>
    );
  } else {
    body = (
      <>
        <div className="img-cleanup-stats">
          <div className="img-cleanup-stat">
            <div className="img-cleanup-stat-value">{assets.length}</div>
            <div className="img-cleanup-stat-label">{t('orphaned')}</div>
          </div>
          <div className="img-cleanup-stat">
            <div className="img-cleanup-stat-value">{imageSizeText(sumSizes(assets))}</div>
            <div className="img-cleanup-stat-label">{t('totalSize')}</div>
          </div>
          <div className="img-cleanup-stat">
            <div className="img-cleanup-stat-value">{imageSizeText(sumSizes(tickedAssets))}</div>
            <div className="img-cleanup-stat-label">{t('selected')}</div>
          </div>
        </div>
        <div className="img-cleanup-actions">
          <button
            type="button"
            className="btn btn-secondary btn-sm"
            onClick={() => setTicked(new Set(assets.map((asset) => asset.storage_path)))}
          >
            {t('selectAll')}
          </button>
          <button type="button" className="btn btn-secondary btn-sm" onClick={() => setTicked(new Set())}>
            {t('selectNone')}
          </button>
          <button
            type="button"
            className="btn btn-secondary btn-sm"
            disabled={rebuilding}
            onClick={() => void rebuild()}
          >
            <RefreshCw size={14} className={rebuilding ? 'spin' : undefined} />
            {rebuilding ? t('rebuilding') : t('rebuildIndex')}
          </button>
        </div>
        <div className="img-cleanup-list">
          {assets.map((asset) => {
            const isTicked = ticked.has(asset.storage_path);
            return (
              <div
                key={asset.storage_path}
                className={isTicked ? 'img-cleanup-item selected' : 'img-cleanup-item'}
                role="checkbox"
                aria-checked={isTicked}
                onClick={() => toggle(asset.storage_path)}
              >
                <span className="img-cleanup-check">{isTicked ? <Check size={14} /> : <Square size={14} />}</span>
                <span className="img-cleanup-info">
                  <span className="img-cleanup-name">{displayName(asset)}</span>
                  <span className="img-cleanup-path">{asset.storage_path}</span>
                </span>
                <span className="img-cleanup-size">
                  {imageSizeText(asset.size_bytes)}.{asset.ext}
                </span>
              </div>
            );
          })}
        </div>
      </>
    );
  }

  return (
    <>
      <DialogFrame
        className="img-cleanup-dialog"
        title={t('imageCleanup')}
        titleIcon={<Image size={18} className="dialog-header-icon" />}
        titleId="img-cleanup-title"
        closeIcon="plain"
        onClose={onClose}
        footer={
          <>
            <button type="button" className="btn btn-secondary" onClick={onClose}>
              {t('cancel')}
            </button>
            {assets.length > 0 && (
              <>
                <button
                  type="button"
                  className="btn btn-danger"
                  disabled={deleting}
                  onClick={() => setConfirming({ kind: 'all', count: assets.length })}
                >
                  <Trash2 size={14} />
                  {t('deleteAll')}
                </button>
                <button
                  type="button"
                  className="btn btn-danger"
                  disabled={deleting || tickedAssets.length === 0}
                  onClick={() => setConfirming({ kind: 'selected', count: tickedAssets.length })}
                >
                  <Trash2 size={14} />
                  {tickedAssets.length > 0 ? `${t('delete')} (${tickedAssets.length})` : t('delete')}
                </button>
              </>
            )}
          </>
        }
      >
        {error !== null && (
          <div className="img-cleanup-error" role="alert">
            <AlertCircle size={16} />
            <span>{error}</span>
          </div>
        )}
        {body}
      </DialogFrame>
      {confirming && (
        <DialogFrame
          className="img-cleanup-confirm"
          title={t('confirmDeletion')}
          titleId="img-cleanup-confirm-title"
          role="alertdialog"
          closeIcon="plain"
          onClose={() => setConfirming(null)}
          footer={
            <>
              <button type="button" className="btn btn-secondary" disabled={deleting} onClick={() => setConfirming(null)}>
                {t('cancel')}
              </button>
              <button
                type="button"
                className="btn btn-danger"
                disabled={deleting}
                onClick={() => void remove(confirming.kind)}
              >
                {deleting ? <Loader2 size={14} className="spin" /> : <Trash2 size={14} />}
                {deleting ? t('deleting') : t('delete')}
              </button>
            </>
          }
        >
          <p>
            {t(confirming.kind === 'all' ? 'deleteAllImagesConfirm' : 'deleteSelectedImagesConfirm', {
              count: confirming.count,
            })}
          </p>
        </DialogFrame>
      )}
    </>
  );
}
