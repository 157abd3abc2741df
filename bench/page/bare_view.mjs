// The start of a page script that builds the editor's floor beside the open editor: the open
// note's HTML and classes, the page's own ProseMirror view, state and schema parser (which the
// schema caches once the editor has parsed with it), the framework's removal of the line breaks
// between elements, and an empty element in the editor surface's place, which is hidden.
export const BARE_VIEW_SETUP = `
  const editor = document.querySelector('.editor-surface').editor;
  const surface = editor.view.dom;
  const html = editor.getHTML();
  const classes = [...surface.classList].filter((c) => c !== 'ProseMirror' && c !== 'ProseMirror-focused').join(' ');
  const attributes = { class: classes };
  for (const name of ['spellcheck', 'autocorrect', 'autocapitalize', 'autocomplete']) {
    if (surface.hasAttribute(name)) attributes[name] = surface.getAttribute(name);
  }
  const parser = editor.schema.cached.domParser;
  if (!parser) throw new Error('the schema has no cached parser');
  const EditorView = editor.view.constructor;
  const EditorState = editor.state.constructor;
  const stripWhitespace = (node) => {
    const children = node.childNodes;
    for (let i = children.length - 1; i >= 0; i -= 1) {
      const child = children[i];
      if (child.nodeType === 3 && child.nodeValue && /^(\\n\\s\\s|\\n)$/.test(child.nodeValue)) node.removeChild(child);
      else if (child.nodeType === 1) stripWhitespace(child);
    }
    return node;
  };
  const mount = document.createElement('div');
  surface.style.display = 'none';
  surface.after(mount);
`;
