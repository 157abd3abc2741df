import { Component, type ReactNode } from 'react';

export function EditorLoading() {
  return (
    <div className="editor-container lazy-loading">
      <div className="lazy-spinner lazy-spinner-32" />
    </div>
  );
}

export function OutlineLoading() {
  return (
    <div className="outline-container lazy-loading">
      <div className="lazy-spinner lazy-spinner-24" />
    </div>
  );
}

interface BoundaryProps {
  name: string;
  fallback?: ReactNode;
  children: ReactNode;
}

/** A module that fails to load leaves its slot empty (or a fallback) instead of the whole page. */
export class LazyBoundary extends Component<BoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown) {
    console.error(`Failed to load ${this.props.name}:`, error);
  }

  render() {
    return this.state.failed ? (this.props.fallback ?? null) : this.props.children;
  }
}
