import { Suspense, useEffect } from 'react';
import { NoNoteSelected } from '../editor/NoNoteSelected';
import { useLanguage } from '../i18n/useLanguage';
import { useNoteStore } from '../stores/noteStore';
import { useUiStore } from '../stores/uiStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { EditorLoading, LazyBoundary, OutlineLoading } from './LazyFallbacks';
import { fetchWhenIdle, lazyModule } from './lazyModule';
import { LockOverlay } from './lock/LockOverlay';
import { Sidebar } from './Sidebar';
import { StatusBar } from './StatusBar';
import { TitleBar } from './TitleBar';
import { Toolbar } from './Toolbar';
import { FIND_IN_NOTE, FOCUS_GLOBAL_SEARCH } from '../windowEvents';

const editor = lazyModule(() => import('../editor/Editor'));
const outline = lazyModule(() => import('../editor/outline/Outline'));
const settingsDialog = lazyModule(() => import('./dialogs/SettingsDialog'));
const exportDialog = lazyModule(() => import('./dialogs/ExportDialog'));
const backupDialog = lazyModule(() => import('./dialogs/BackupDialog'));
const { Component: Editor } = editor;
const { Component: Outline } = outline;
const { Component: SettingsDialog } = settingsDialog;
const { Component: ExportDialog } = exportDialog;
const { Component: BackupDialog } = backupDialog;
// In the order a first click is likely to want them.
const FETCH_AHEAD = [settingsDialog, editor, outline, exportDialog, backupDialog].map((module) => module.fetch);

function DialogSlot() {
  const activeDialog = useUiStore((s) => s.activeDialog);
  const dialog =
    activeDialog === 'settings' ? <SettingsDialog /> :
    activeDialog === 'export' ? <ExportDialog /> :
    activeDialog === 'backup' ? <BackupDialog /> : null;
  if (!dialog) return null;
  return (
    <LazyBoundary name={`${activeDialog} dialog`}>
      <Suspense fallback={null}>{dialog}</Suspense>
    </LazyBoundary>
  );
}

function WelcomeScreen({ children }: { children: React.ReactNode }) {
  return (
    <div className="app-container">
      <div className="welcome-screen">
        <h1>Vardik</h1>
        {children}
      </div>
    </div>
  );
}

export function MainLayout({ initialized, entering = false }: { initialized: boolean; entering?: boolean }) {
  const { t } = useLanguage();
  const workspacePath = useWorkspaceStore((s) => s.workspacePath);
  const isLoading = useWorkspaceStore((s) => s.isLoading);
  const error = useWorkspaceStore((s) => s.error);
  const initWorkspace = useWorkspaceStore((s) => s.initWorkspace);
  const hasNote = useNoteStore((s) => s.currentNote !== null);
  const openGeneration = useNoteStore((s) => s.openGeneration);
  const showOutline = useUiStore((s) => s.showOutline);
  const secmodeLocked = useUiStore((s) => s.secmodeLocked);

  // Capture phase: the shortcut is decided before the editor surface sees the key.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key.toLowerCase() !== 'f' || !(event.ctrlKey || event.metaKey)) return;
      event.preventDefault();
      const noNote = useNoteStore.getState().currentNote === null;
      window.dispatchEvent(new Event(event.shiftKey || noNote ? FOCUS_GLOBAL_SEARCH : FIND_IN_NOTE));
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, []);

  // Once the first screen has painted, fetch the lazy modules in idle time, ahead of their first use.
  useEffect(() => {
    if (!initialized) return;
    let stop = () => {};
    const frame = requestAnimationFrame(() => {
      stop = fetchWhenIdle(FETCH_AHEAD);
    });
    return () => {
      cancelAnimationFrame(frame);
      stop();
    };
  }, [initialized]);

  if (!initialized || (isLoading && workspacePath === null)) {
    return (
      <WelcomeScreen>
        <p>{t('loading')}</p>
      </WelcomeScreen>
    );
  }
  if (error) {
    return (
      <WelcomeScreen>
        <p className="welcome-error">
          {t('error')}: {error}
        </p>
        <button type="button" className="btn btn-primary" onClick={() => void initWorkspace()}>
          {t('retry')}
        </button>
      </WelcomeScreen>
    );
  }
  return (
    <div className={entering ? 'app-container app-entering' : 'app-container'}>
      <TitleBar />
      <Toolbar />
      <div className="app-main">
        <Sidebar />
        {/* Keyed by the opening: every note gets a fresh editor, and one that failed comes back
            with the next note. Without a note the editor's module is not needed yet. */}
        {hasNote ? (
          <LazyBoundary key={openGeneration} name="editor" fallback={<div className="editor-container" />}>
            <Suspense fallback={<EditorLoading />}>
              <Editor />
            </Suspense>
          </LazyBoundary>
        ) : (
          <NoNoteSelected entering={entering} />
        )}
        {hasNote && showOutline && (
          <LazyBoundary name="outline">
            <Suspense fallback={<OutlineLoading />}>
              <Outline />
            </Suspense>
          </LazyBoundary>
        )}
      </div>
      <StatusBar />
      <DialogSlot />
      {secmodeLocked && <LockOverlay />}
    </div>
  );
}
