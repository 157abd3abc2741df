import { StrictMode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { App } from './components/App';
import { installLockKeyGuard } from './components/lock/keyGuard';
import { ensureIdleCallback } from './idleCallback';
import { startupMark } from './stores/trace';
import './styles/index.css';

startupMark('script evaluated');
ensureIdleCallback();
// Ahead of every listener the page adds, so a locked session can keep them all from acting.
installLockKeyGuard();

const root = document.getElementById('root');
if (root) {
  const view = createRoot(root);
  // Rendered at once, not in a later task: the splash hand-over then comes with the page's first
  // frame, and the start-up, which waits for a frame, does not wait for a second one.
  flushSync(() =>
    view.render(
      <StrictMode>
        <App />
      </StrictMode>,
    ),
  );
}
