import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadContent } from '../content';
import { makeEditor, typeText, caretAfter, pressKey } from '../../test-support/editorHarness';

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  document.body.replaceChildren();
});

describe('blocks entering the text', () => {
  it('are animated when added after the note loaded, not while it loads or while typing in a block', async () => {
    const animate = vi.fn();
    HTMLElement.prototype.animate = animate;
    const editor = makeEditor('');
    // The paragraph that follows a closing code block comes with the load.
    loadContent(editor, `<h1>Title</h1>${'<p>line</p>'.repeat(50)}<pre><code>code</code></pre>`);
    await settled();
    expect(animate).not.toHaveBeenCalled();
    expect(editor.view.dom.lastElementChild?.tagName).toBe('P');
    caretAfter(editor, 'Title');
    typeText(editor, ' more');
    await settled();
    expect(animate).not.toHaveBeenCalled();
    pressKey(editor, 'Enter');
    await settled();
    expect(animate).toHaveBeenCalledTimes(1);
    expect(animate.mock.contexts[0]).toBe(editor.view.dom.children[1]);
    // Loaded again (a reload after a restore): none of its blocks enter, the next new one does.
    loadContent(editor, `${'<h2>Other</h2><p>text</p>'.repeat(20)}<ul><li><p>item</p></li></ul>`);
    await settled();
    expect(animate).toHaveBeenCalledTimes(1);
    caretAfter(editor, 'Other');
    pressKey(editor, 'Enter');
    await settled();
    expect(animate).toHaveBeenCalledTimes(2);
    expect(animate.mock.contexts[1]).toBe(editor.view.dom.children[1]);
    editor.destroy();
    delete (HTMLElement.prototype as Partial<HTMLElement>).animate;
  });
});
