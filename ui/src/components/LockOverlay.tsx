// Covers the window while the session is locked; the unlock form comes with the session lock.
export function LockOverlay() {
  return <div className="lock-overlay" role="dialog" aria-modal="true" />;
}
