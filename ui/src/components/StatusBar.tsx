// The frame of the status bar; its controls come with its own module.
export function StatusBar() {
  return <footer className="status-bar" />;
}
