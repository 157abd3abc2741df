// The frame of the toolbar; its controls come with its own module.
export function Toolbar() {
  return <div className="toolbar" />;
}
