import type { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { makeEditor, typeText } from '../../test-support/editorHarness';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

/** Types into an empty note and answers the editor HTML. */
function typed(text: string): string {
  editor = makeEditor('<p></p>');
  editor.commands.focus('end');
  typeText(editor, text);
  return editor.getHTML();
}

describe('typing a pattern converts it', () => {
  it.each<[string, string, string]>([
    ['# and a space', '# T', '<h1>T</h1><p></p>'],
    ['#### and a space', '#### T', '<h4>T</h4><p></p>'],
    ['##### stays text', '##### T', '<p>##### T</p>'],
    ['> and a space', '> q', '<blockquote><p>q</p></blockquote><p></p>'],
    ['- and a space', '- a', '<ul><li><p>a</p></li></ul><p></p>'],
    ['+ and a space', '+ a', '<ul><li><p>a</p></li></ul><p></p>'],
    ['* and a space', '* a', '<ul><li><p>a</p></li></ul><p></p>'],
    ['a number, a dot and a space', '3. c', '<ol start="3"><li><p>c</p></li></ol><p></p>'],
    ['[ ] and a space', '[ ] t', '<ul data-type="taskList"><li data-checked="false" data-type="taskItem"><label><input type="checkbox"><span></span></label><div><p>t</p></div></li></ul><p></p>'],
    ['[x] and a space', '[x] t', '<ul data-type="taskList"><li data-checked="true" data-type="taskItem"><label><input type="checkbox" checked="checked"><span></span></label><div><p>t</p></div></li></ul><p></p>'],
    ['[] and a space', '[] t', '<ul data-type="taskList"><li data-checked="false" data-type="taskItem"><label><input type="checkbox"><span></span></label><div><p>t</p></div></li></ul><p></p>'],
    ['``` with a language and a space', '```bash ls', '<pre class="code-block"><code class="language-bash">ls</code></pre><p></p>'],
    ['~~~ and Enter', '~~~\nls', '<pre class="code-block"><code>ls</code></pre><p></p>'],
    ['--- as the whole block', '---', '<hr><p></p>'],
    ['*** and a space', '*** ', '<hr><p></p>'],
    ['**bold**', 'a **b** ', '<p>a <strong>b</strong> </p>'],
    ['__bold__', 'a __b__ ', '<p>a <strong>b</strong> </p>'],
    ['*italic*', 'a *i* ', '<p>a <em>i</em> </p>'],
    ['_italic_', 'a _i_ ', '<p>a <em>i</em> </p>'],
    ['~~strike~~', 'a ~~s~~ ', '<p>a <s>s</s> </p>'],
    ['`code`', 'a `c` ', '<p>a <code>c</code> </p>'],
    ['==highlight==', 'a ==h== ', '<p>a <mark>h</mark> </p>'],
    ['a web address and a space', 'see x.org/a ', '<p>see <a target="_blank" rel="noopener noreferrer nofollow" href="http://x.org/a">x.org/a</a> </p>'],
    ['an e-mail address and a space', 'a@x.org ', '<p><a target="_blank" rel="noopener noreferrer nofollow" href="mailto:a@x.org">a@x.org</a> </p>'],
    ['the Markdown image form', '![cat](images/cat.png "T")', '<p></p><img src="images/cat.png" alt="cat" title="T" data-align="center"><p></p>'],
  ])('%s', (_name, text, html) => {
    expect(typed(text)).toBe(html);
  });
});

describe('typing inside inline code', () => {
  it.each<[string, string]>([
    ['an address stays text', 'curl example.org/a '],
    ['an e-mail address stays text', 'git config user.email a@x.org '],
  ])('%s', (_name, text) => {
    editor = makeEditor('<p><code>x</code></p>');
    editor.commands.setTextSelection(2);
    typeText(editor, text);
    expect(editor.getHTML()).toBe(`<p><code>x${text}</code></p>`);
  });
});
