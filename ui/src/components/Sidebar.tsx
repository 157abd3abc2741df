// The frame of the sidebar; its controls come with its own module.
export function Sidebar() {
  return <aside className="sidebar" />;
}
