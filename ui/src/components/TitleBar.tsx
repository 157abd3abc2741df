// The frame of the title bar; its controls come with its own module.
export function TitleBar() {
  return <header className="title-bar" />;
}
