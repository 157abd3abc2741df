import { useEffect, useState } from 'react';
import './StartupSplash.css';

// Looks exactly like the static splash of the page shell, so the hand-over is invisible.
export function StartupSplash() {
  const [dots, setDots] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => setDots((d) => (d + 1) % 4), 400);
    return () => clearInterval(timer);
  }, []);
  return (
    <div className="splash-screen" aria-label="Vardik is starting">
      <div className="splash-card">
        <div className="splash-logo" aria-hidden="true">
          <svg width="34" height="34" viewBox="0 0 24 24" fill="none">
            <path
              d="M7 4.5h8.5A2.5 2.5 0 0 1 18 7v12.5H8.5A2.5 2.5 0 0 1 6 17V5.5a1 1 0 0 1 1-1Z"
              stroke="currentColor"
              strokeWidth="1.6"
              strokeLinejoin="round"
            />
            <path d="M9.5 8.25h5M9.5 11.25h5M9.5 14.25h3.5" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" />
            <path d="M8.5 19.5A2.5 2.5 0 0 1 6 17" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" />
          </svg>
        </div>
        <h1 className="splash-title">Vardik</h1>
        <p className="splash-subtitle">
          Preparing your workspace<span className="splash-dots">{'.'.repeat(dots)}</span>
        </p>
      </div>
      <div className="splash-progress" aria-hidden="true" />
    </div>
  );
}
