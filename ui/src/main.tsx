import { StrictMode } from 'react';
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
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
