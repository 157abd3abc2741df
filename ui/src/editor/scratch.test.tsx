import type { Editor as TiptapEditor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { it } from 'vitest';
import { caretAfter, pressKey, typeText } from '../test-support/editorHarness';
import { useNoteRoundTrip } from '../test-support/noteRoundTrip';
const { openAndSave } = useNoteRoundTrip();
const BODY = `Deploy notes
============

This page is wrapped at a column, as *many* editors write it, and links to
[[Release checklist]] and [the guide][guide].

* first bullet
* second bullet
\t* nested with a tab
* third bullet

| flag | meaning |
|------|---------|
| \`-x\` | extract |

<!-- a comment -->

> [!warning]
> Never run this on a Friday.
>
> Second quoted paragraph.

    indented code
    more code

EDIT-ME paragraph that the test types into,
wrapped over two lines.

![[diagram.png]]

Last paragraph, with a hello_world_name in it.

[guide]: https://example.org/guide`;
const at = (text: string, typed: string) => (e: TiptapEditor) => { caretAfter(e, text); typeText(e, typed); };
const edits: [string, (e: TiptapEditor) => void][] = [
  ['paragraph', at('EDIT-ME', ' NEW')],
  ['list item', at('third', ' NEW')],
  ['nested item', at('nested', ' NEW')],
  ['table cell', at('extract', ' NEW')],
  ['heading', at('Deploy', ' NEW')],
  ['code', at('more code', ' NEW')],
  ['quote', at('Second quoted', ' NEW')],
  ['insert', (e) => { caretAfter(e, 'two lines.'); pressKey(e, 'Enter'); typeText(e, 'Inserted.'); }],
  ['split', (e) => { caretAfter(e, 'EDIT-ME'); pressKey(e, 'Enter'); }],
  ['join', (e) => { caretAfter(e, 'Last'); const { from } = e.state.selection; e.view.dispatch(e.state.tr.setSelection(TextSelection.create(e.state.doc, from - 4))); pressKey(e, 'Backspace'); }],
  ['delete', (e) => { caretAfter(e, 'wrapped over two lines.'); const $ = e.state.selection.$from; e.view.dispatch(e.state.tr.delete($.before(), $.after())); }],
  ['undo', (e) => { caretAfter(e, 'EDIT-ME'); typeText(e, 'x'); pressKey(e, 'z', { ctrl: true }); }],
];
it.each(edits)('%s', async (name, edit) => {
  const r = await openAndSave(BODY, edit);
  console.log(`=== ${name}\n${JSON.stringify(r.saved)}`);
});
