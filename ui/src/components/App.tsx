import { useEffect, useRef, useState } from 'react';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { warmFirstScreenFonts } from './fontWarmup';
import { MainLayout } from './MainLayout';
import { useNotesFollow } from './notesFollow';
import { StartupSplash } from './StartupSplash';

type SplashPhase = 'visible' | 'fading' | 'hidden';

export function App() {
  const initWorkspace = useWorkspaceStore((s) => s.initWorkspace);
  const theme = useWorkspaceStore((s) => s.settings.theme);
  const [initialized, setInitialized] = useState(false);
  const [phase, setPhase] = useState<SplashPhase>('visible');
  // Strict mode mounts twice; the workspace must still be opened once.
  const started = useRef(false);
  // From the start: the host tells what it found in the notes folder as the workspace opens,
  // while the splash still shows.
  useNotesFollow();

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    // Let the splash paint, then start when the page is idle.
    requestAnimationFrame(() => {
      requestIdleCallback(
        () => {
          initWorkspace().then(
            () => {
              setInitialized(true);
              // In the pause before the layout shows, which then finds its fonts ready.
              setTimeout(warmFirstScreenFonts);
              setTimeout(() => {
                setPhase('fading');
                setTimeout(() => setPhase('hidden'), 500);
              }, 100);
            },
            (error: unknown) => {
              console.error('[Startup] initWorkspace failed:', error);
              setInitialized(true);
              setPhase('hidden');
            },
          );
        },
        { timeout: 2000 },
      );
    });
  }, [initWorkspace]);

  useEffect(() => {
    document.documentElement.setAttribute('data-theme', theme);
  }, [theme]);

  if (phase === 'visible') return <StartupSplash />;
  return (
    <>
      <MainLayout initialized={initialized} entering={phase === 'fading'} />
      {phase === 'fading' && (
        <div className="splash-fade-overlay">
          <StartupSplash />
        </div>
      )}
    </>
  );
}
