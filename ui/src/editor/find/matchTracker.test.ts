import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach, describe, expect, it } from 'vitest';
import { makeEditor } from '../../test-support/editorHarness';
import { findMatches, needleOf } from './findMatches';
import { MatchTracker } from './matchTracker';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((e) => e.destroy()));

/** An editor whose every change is followed by a tracker of `query`. */
function tracked(html: string, query: string, matchCase = false) {
  const editor = makeEditor(html);
  editors.push(editor);
  const tracker = new MatchTracker(editor.state.doc, needleOf(query, matchCase), matchCase);
  editor.on('transaction', ({ transaction, appendedTransactions }) => {
    for (const tr of [transaction, ...appendedTransactions]) tracker.follow(tr);
  });
  const followed = () => tracker.list.slice(0, tracker.list.length);
  const scanned = () => findMatches(editor.state.doc, query, matchCase);
  return { editor, tracker, followed, scanned };
}

/** The position just after the n-th occurrence (0-based) of `text` in the document's text. */
function after(editor: Editor, text: string, nth = 0): number {
  const found: number[] = [];
  editor.state.doc.descendants((node, pos) => {
    if (!node.isText) return;
    for (let at = node.text!.indexOf(text); at !== -1; at = node.text!.indexOf(text, at + 1)) found.push(pos + at + text.length);
  });
  if (found.length <= nth) throw new Error(`no ${text} #${nth}`);
  return found[nth];
}

const select = (editor: Editor, from: number, to = from) =>
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));

type Edit = (editor: Editor) => void;
const insert = (text: string, at: (e: Editor) => number): Edit => (e) => e.view.dispatch(e.state.tr.insertText(text, at(e)));
const remove = (from: (e: Editor) => number, length: number): Edit => (e) => e.view.dispatch(e.state.tr.delete(from(e), from(e) + length));

describe('matches followed edit by edit agree with a search of the whole document', () => {
  it.each<[string, string, string, Edit]>([
    ['typing inside a match', '<p>a restart b restart</p>', 'restart', insert('X', (e) => after(e, 'res'))],
    ['typing that completes a match', '<p>resta b restart</p>', 'restart', insert('rt', (e) => after(e, 'resta'))],
    ['deleting inside a match', '<p>restart restart</p>', 'restart', remove((e) => after(e, 're'), 2)],
    ['deleting what kept a match apart', '<p>resXtart and restart</p>', 'restart', remove((e) => after(e, 'res'), 1)],
    ['a repeated letter typed before a chain', '<p>baaaaa</p>', 'aa', insert('a', (e) => after(e, 'b'))],
    ['a letter deleted at the start of a chain', '<p>baaaaa</p>', 'aa', remove((e) => after(e, 'b'), 1)],
    ['a letter typed in the middle of a chain', '<p>aaaaaaa x aa</p>', 'aa', insert('a', (e) => after(e, 'aaa'))],
    ['typing right before a match', '<p>x restart</p>', 'restart', insert('re', (e) => after(e, 'x '))],
    ['typing right after a match', '<p>restart x</p>', 'restart', insert('restart', (e) => after(e, 'restart'))],
    ['splitting a block inside a match', '<p>one restart two restart</p>', 'restart', (e) => {
      select(e, after(e, 'rest'));
      e.commands.splitBlock();
    }],
    ['joining two blocks into a match', '<p>x res</p><p>tart y restart</p>', 'restart', (e) => {
      select(e, after(e, 'x res'));
      e.commands.joinForward();
    }],
    ['bold over half a match', '<p>restart and restart</p>', 'restart', (e) => {
      select(e, after(e, 'rest') - 2, after(e, 'rest'));
      e.commands.toggleBold();
    }],
    ['bold taken off half a match', '<p>re<strong>start</strong> restart</p>', 'restart', (e) => {
      select(e, after(e, 're'), after(e, 'start'));
      e.commands.unsetBold();
    }],
    ['a hard break inside a match', '<p>restart restart</p>', 'restart', (e) => {
      select(e, after(e, 'rest', 1));
      e.commands.setHardBreak();
    }],
    ['a hard break deleted between the halves', '<p>rest<br>art</p>', 'restart', remove((e) => after(e, 'rest'), 1)],
    ['a block made a heading', '<p>restart</p><p>x restart</p>', 'restart', (e) => {
      select(e, after(e, 'x'));
      e.commands.setHeading({ level: 2 });
    }],
    ['blocks wrapped in a list', '<p>restart</p><p>a</p><p>restart</p>', 'restart', (e) => {
      select(e, 1, e.state.doc.content.size - 1);
      e.commands.toggleBulletList();
    }],
    ['a block with matches deleted', '<p>restart</p><p>restart restart</p><p>restart</p>', 'restart', (e) => {
      const from = after(e, 'restart') + 1;
      e.view.dispatch(e.state.tr.delete(from, from + 'restart restart'.length + 2));
    }],
    ['changes at two places in one step each', '<p>restart a</p><p>b restart</p>', 'restart', (e) => {
      const tr = e.state.tr.insertText('Z', after(e, 'res', 1)).insertText('restart', after(e, 'a'));
      e.view.dispatch(tr);
    }],
    ['typing in a code block', '<pre><code>restart\nrestart\nrestart</code></pre>', 'restart', insert('X', (e) => after(e, 'rest', 1))],
    ['typing in a run with İ', '<p>İ restart x</p>', 'restart', insert('restart', (e) => after(e, 'x'))],
    ['typing in a run with a capital sigma', '<p>ΑΣ σ</p>', 'ς', insert(' ', (e) => after(e, 'ΑΣ'))],
    ['case kept', '<p>Restart restart</p>', 'Restart', insert('R', (e) => after(e, 'restart'))],
    ['the whole text replaced', '<p>restart</p><p>restart</p>', 'restart', (e) => e.commands.setContent('<p>a restart</p>')],
    ['an undo', '<p>restart restart</p>', 'restart', (e) => {
      e.view.dispatch(e.state.tr.insertText('X', after(e, 'res')));
      e.commands.undo();
    }],
  ])('%s', (_name, html, query, edit) => {
    const caseMatters = query !== query.toLowerCase();
    const { editor, followed, scanned } = tracked(html, query, caseMatters);
    edit(editor);
    expect(followed()).toEqual(scanned());
  });

  it('keeps agreeing over many random edits', () => {
    // A small alphabet, so matches often appear, vanish and overlap.
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const { editor, followed, scanned } = tracked('<p>abab</p><p>aab</p>', 'aba');
    for (let round = 0; round < 400; round += 1) {
      const size = editor.state.doc.content.size;
      const at = 1 + random(size - 1);
      const $at = editor.state.doc.resolve(at);
      if (!$at.parent.isTextblock) continue;
      const choice = random(7);
      if (choice < 2) editor.view.dispatch(editor.state.tr.insertText(['a', 'b', 'ab', ' '][random(4)], at));
      else if (choice === 2 && at < $at.end()) editor.view.dispatch(editor.state.tr.delete(at, at + 1));
      else if (choice === 3) {
        select(editor, at, Math.min($at.end(), at + random(4)));
        editor.commands.toggleBold();
      } else if (choice === 4) {
        select(editor, at);
        editor.commands.splitBlock();
      } else if (choice === 5 && editor.state.doc.childCount > 1) {
        select(editor, $at.end());
        editor.commands.joinForward();
      } else if (choice === 6) {
        editor.commands.undo();
      }
      expect(followed(), `round ${round}: ${editor.getHTML()}`).toEqual(scanned());
    }
  });
});
