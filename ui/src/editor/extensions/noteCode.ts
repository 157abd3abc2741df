// Inline code that links, bold, italic and strike may cover: `[`tmux`](url)` and `**`sudo`**`
// are common in notes. The framework's code mark excludes every other mark, so such a link or
// bold was dropped on opening and lost at the next save. The marks Markdown has no form for
// around code stay excluded, as before.
import Code from '@tiptap/extension-code';

export const NoteCode = Code.extend({
  excludes: 'underline superscript subscript highlight textStyle fontSize',
});
