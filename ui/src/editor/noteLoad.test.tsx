// Opening a note never changes it: no plugin takes the load for typing (the link plugin linked
// the last word of the first and last blocks), and an edit taken back saves what no edit saves.
import { createDocument, getHTMLFromFragment } from '@tiptap/core';
import { describe, expect, it } from 'vitest';
import { markdownToEditorHtml } from '../note/markdownToHtml';
import { caretAfter, makeEditor, typeText } from '../test-support/editorHarness';
import { typeAndUndo, useNoteRoundTrip, type Edit } from '../test-support/noteRoundTrip';
import { loadContent, PARSE_OPTIONS } from './content';

/** The schema's own parse of `html`, with the paragraph a document always ends with. */
function parsedAsIs(html: string): string {
  const { schema } = makeEditor('');
  const doc = createDocument(html, schema, PARSE_OPTIONS);
  const out = getHTMLFromFragment(doc.content, schema);
  return doc.lastChild?.type.name === 'paragraph' ? out : `${out}<p></p>`;
}

const { openAndSave } = useNoteRoundTrip();

/** Types at the end of the name, then takes it back. */
const editAfter =
  (name: string): Edit =>
  (editor) => {
    caretAfter(editor, name);
    typeAndUndo(editor);
  };

describe('a note whose blocks end in a name that looks like an address', () => {
  // Each name ends the first of the load's text blocks, which the link plugin would link; an
  // e-mail address would not do, the converter links it already.
  it.each<[string, string, string]>([
    ['the first block, a heading', '# acme.sh\n\nInstall it first.', 'acme.sh'],
    ['the first block, a paragraph', 'Run deploy.py\n\n```bash\npython deploy.py\n```', 'deploy.py'],
    ['a list item', '- docs at example.org\n- mirror at example.net', 'example.org'],
    ['the last paragraph, before a closing rule', 'Then run setup.sh\n\n***', 'setup.sh'],
    ['a heading that is only the name', '# reg.py', 'reg.py'],
    ['a note that ends with code after the name', 'Use todo.sh\n\n```\ntodo.sh add x\n```', 'todo.sh'],
  ])('%s: shown as parsed, and saved alike with or without an undone edit', async (_case, body, name) => {
    const plain = await openAndSave(body);
    expect(plain.openedHtml).toBe(parsedAsIs(markdownToEditorHtml(body)));
    const edited = await openAndSave(body, editAfter(name));
    expect(edited.openedHtml).toBe(plain.openedHtml);
    expect(edited.saved).toBe(plain.saved);
  });
});

describe('typing after a load', () => {
  it('still links an address typed and followed by a space, in the note opened last', () => {
    const editor = makeEditor('');
    loadContent(editor, markdownToEditorHtml('# acme.sh'));
    loadContent(editor, markdownToEditorHtml('Run it.'));
    caretAfter(editor, 'Run it.');
    typeText(editor, ' see example.com ');
    expect(editor.getHTML()).toBe(
      '<p>Run it. see <a target="_blank" rel="noopener noreferrer nofollow" href="http://example.com">example.com</a> </p>',
    );
    editor.destroy();
  });
});
