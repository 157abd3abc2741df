import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { assetUrl } from '../host';
import { deferred, installFakeHost, savingInto, type FakeHost } from '../host/fakeHost';
import { useNoteStore } from './noteStore';
import { resetStores } from './resetStores';
import { WAIT_BOUND_MS } from '../test-support/waitBound';

const W = '/home/u/vardik-workspace';
const T = '2026-03-01T08:05:09.042Z';
const notes = () => useNoteStore.getState();
let host: FakeHost;
let files: Record<string, string>;

function fileHost() {
  return installFakeHost({
    read_note: ({ filePath }) => {
      const raw = files[filePath as string];
      if (raw === undefined) throw 'No such file or directory (os error 2)';
      return { frontmatter: 'ignored', content: 'ignored', raw };
    },
    save_note: savingInto((path) => files[path], (path, text) => void (files[path] = text)),
    create_note: ({ filePath, initialContent }) => void (files[filePath as string] = initialContent as string),
    add_note_to_db: () => null,
  });
}

beforeEach(() => {
  resetStores();
  files = {};
  host = fileHost();
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  host.restore();
  vi.useRealTimers();
});

const block = (title: string, extra = '') =>
  `---\nid: n1\ntitle: ${title}\n${extra}verified: false\nfavorite: false\ncreated: ${T}\nupdated: ${T}\n---\n`;

describe('openNote', () => {
  it.each([
    ['Untitled', 'grep'], ['  untitled ', 'grep'], ['', 'grep'], ['未命名', 'grep'], ['grep -r', 'grep -r'],
  ])('title %j shows as %j', async (title, shown) => {
    files['Linux/grep.md'] = block(title) + 'body\n';
    await notes().openNote('Linux/grep.md', W);
    expect(notes().currentNote).toMatchObject({ id: 'n1', title: shown, file_path: 'Linux/grep.md' });
    expect(notes()).toMatchObject({ currentContent: '<p>body</p>\n', isDirty: false, isLocked: false });
    expect(host.calls[0].args).toEqual({ workspacePath: W, filePath: 'Linux/grep.md' });
  });

  it('gives every opening a new editor generation, also of the same note', async () => {
    files['a.md'] = block('a');
    await notes().openNote('a.md', W);
    const first = notes().openGeneration;
    await notes().openNote('a.md', W);
    expect(notes().openGeneration).toBe(first + 1);
  });

  it('keeps the open note when the file cannot be read', async () => {
    files['a.md'] = block('a');
    await notes().openNote('a.md', W);
    notes().updateContent('<p>edit</p>');
    expect(await notes().openNote('missing.md', W)).toBe('No such file or directory (os error 2)');
    expect(notes()).toMatchObject({ currentContent: '<p>edit</p>', isDirty: true });
    expect(notes().currentNote?.file_path).toBe('a.md');
    expect(console.error).toHaveBeenCalledWith('Failed to open note:', 'No such file or directory (os error 2)');
  });
});

describe('saveNote', () => {
  it('writes the block in place with a new update time, then the edited body and one line feed', async () => {
    files['Linux/grep.md'] = block('Untitled', "tags: ['net']\nplatform: linux\n") + 'old *text*\n\n\n';
    await notes().openNote('Linux/grep.md', W);
    vi.useFakeTimers({ now: new Date('2026-04-02T10:00:00.000Z'), toFake: ['Date'] });
    notes().updateContent(`<p>new _text_</p><p></p><img src="${assetUrl(`${W}/images/a.png`)}" data-width-percent="50">`);
    await notes().saveNote(W);
    expect(files['Linux/grep.md']).toBe(
      "---\nid: n1\ntitle: grep\ntags: ['net']\nplatform: linux\nverified: false\nfavorite: false\n" +
        `created: ${T}\nupdated: 2026-04-02T10:00:00.000Z\n---\n` +
        'new \\_text_\n\n<!-- vardik-empty-line -->\n\n<img src="images/a.png" data-width-percent="50">\n',
    );
    expect(notes()).toMatchObject({ isDirty: false });
    expect(notes().currentNote?.updated).toBe('2026-04-02T10:00:00.000Z');
  });

  it('writes the body of a note saved without an edit as it was read', async () => {
    files['a.md'] = block('a') + 'wrapped\nprose, *kept*  \n\n\n';
    await notes().openNote('a.md', W);
    await notes().saveNote(W);
    expect(files['a.md'].replace(/updated: .*\n/, `updated: ${T}\n`)).toBe(block('a') + 'wrapped\nprose, *kept*  \n\n\n');
  });

  it('adds a block to a file without one, keeping the id it opened with and the body as read', async () => {
    files['plain.md'] = 'just text';
    await notes().openNote('plain.md', W);
    const { id, created } = notes().currentNote!;
    await notes().saveNote(W);
    expect(files['plain.md']).toMatch(new RegExp(`^---\\nid: ${id}\\ntitle: plain\\n.*created: ${created}\\n`, 's'));
    expect(files['plain.md'].endsWith('---\njust text')).toBe(true);
  });

  it('keeps the line ends and byte-order mark of a CR LF file, the lines it adds with the same ends', async () => {
    files['w.md'] = '\uFEFF---\r\nid: w\r\ntitle: win\r\n---\r\nline\r\n';
    await notes().openNote('w.md', W);
    vi.useFakeTimers({ now: new Date(T), toFake: ['Date'] });
    await notes().saveNote(W);
    expect(files['w.md']).toBe(
      `\uFEFF---\r\nid: w\r\ntitle: win\r\nverified: false\r\nfavorite: false\r\ncreated: ${notes().currentNote!.created}\r\nupdated: ${T}\r\n---\r\nline\r\n`,
    );
  });

  it('keeps an edit made while the save was under way', async () => {
    files['a.md'] = block('a');
    await notes().openNote('a.md', W);
    notes().updateContent('<p>one</p>');
    const gate = deferred();
    host.on('save_note', () => gate.promise);
    const saving = notes().saveNote(W);
    notes().updateContent('<p>two</p>');
    gate.resolve(null);
    await saving;
    expect(notes()).toMatchObject({ isDirty: true, currentContent: '<p>two</p>' });
  });

  it('leaves a note opened meanwhile alone when a late save completes', async () => {
    files['a.md'] = block('a');
    files['b.md'] = block('b');
    await notes().openNote('a.md', W);
    notes().updateContent('<p>a edit</p>');
    const gate = deferred();
    host.on('save_note', () => gate.promise);
    const saving = notes().saveNote(W);
    await notes().openNote('b.md', W);
    notes().updateContent('<p>b edit</p>');
    gate.resolve(null);
    await saving;
    expect(notes().currentNote?.file_path).toBe('b.md');
    expect(notes().currentNote?.updated).toBe(T);
    expect(notes().isDirty).toBe(true);
  });

  it('keeps the note changed when the save fails', async () => {
    files['a.md'] = block('a');
    await notes().openNote('a.md', W);
    notes().updateContent('<p>x</p>');
    host.on('save_note', () => {
      throw 'No space left on device (os error 28)';
    });
    await notes().saveNote(W);
    expect(notes()).toMatchObject({ isDirty: true });
    expect(notes().currentNote?.updated).toBe(T);
  });

  it('saves two notes with the same id into their own files', async () => {
    files['a.md'] = block('a') + 'A';
    files['b.md'] = block('b') + 'B';
    await notes().openNote('a.md', W);
    await notes().openNote('b.md', W);
    notes().updateContent('<p>B2</p>');
    await notes().saveNote(W);
    expect(files['a.md']).toBe(block('a') + 'A');
    expect(files['b.md']).toMatch(/B2\n$/);
  });
});

describe('a block written by another tool', () => {
  const U = '2026-04-02T10:00:00.000Z';

  const added = (created = '') => `verified: false\nfavorite: false\n${created && `created: ${created}\n`}`;
  it.each([
    ['unknown keys and a multi-line value',
      `title: tar\nweight: 10\nlayout: page\nintro: |\n  Archive files.\n\n  Two lines.\nkeywords: [archive, gzip]\nid: n1\ncreated: ${T}\n`,
      `title: tar\nweight: 10\nlayout: page\nintro: |\n  Archive files.\n\n  Two lines.\nkeywords: [archive, gzip]\nid: n1\ncreated: ${T}\n${added()}updated: ${U}\n`],
    ['a tags list, kept as written',
      `id: n1\ntitle: tar\ntags:\n  - shell\n  - files\ncategory: cli\ncreated: ${T}\nupdated: ${T}\n`,
      `id: n1\ntitle: tar\ntags:\n  - shell\n  - files\ncategory: cli\ncreated: ${T}\nupdated: ${U}\n${added()}`],
    ['a list of maps, and items at the key\'s column',
      `id: n1\ntitle: tar\nauthors:\n  - github: someone\n    name: Some One\nsee_also:\n- zip\ncreated: ${T}\n`,
      `id: n1\ntitle: tar\nauthors:\n  - github: someone\n    name: Some One\nsee_also:\n- zip\ncreated: ${T}\n${added()}updated: ${U}\n`],
    ['comments, a line without a colon, blank lines',
      `# from the wiki\nid: n1\n\ntitle: tar\nloose text\ncreated: ${T}\n`,
      `# from the wiki\nid: n1\n\ntitle: tar\nloose text\ncreated: ${T}\n${added()}updated: ${U}\n`],
    ['keys that occur twice',
      `id: n1\ntitle: old\ndescription: x\ntitle: tar\ndescription: y\ncreated: ${T}\nupdated: ${T}\nupdated: ${T}\n`,
      `id: n1\ntitle: old\ndescription: x\ntitle: tar\ndescription: y\ncreated: ${T}\nupdated: ${U}\nupdated: ${U}\n${added()}`],
    ['known keys the reader cannot read, and an unreadable updated',
      `id: n1\ntitle: |\n  tar\nnotes: short\nnotes: |\n  long\nupdated:\n  - ${T}\n`,
      `id: n1\ntitle: |\n  tar\nnotes: short\nnotes: |\n  long\nupdated: ${U}\n${added(U)}`],
    ['values in other forms', `id: n1\ntitle: "tar"\ntags: [Archived, 'x']\nverified: yes\n`, `id: n1\ntitle: "tar"\ntags: [Archived, 'x']\nverified: yes\nfavorite: false\ncreated: ${U}\nupdated: ${U}\n`],
    ['CR LF', `id: n1\r\ntitle: tar\r\nweight: 10\r\nintro: |\r\n  a\r\n`, `id: n1\r\ntitle: tar\r\nweight: 10\r\nintro: |\r\n  a\r\n${added(U).replace(/\n/g, '\r\n')}updated: ${U}\r\n`],
    ['a block indented as a whole', `  id: n1\n  title: tar\n  weight: 10\n  updated: ${T}\n`, `  id: n1\n  title: tar\n  weight: 10\n  updated: ${U}\n${added(U).replace(/^/gm, '  ').replace(/ +$/, '')}`],
    ['only the program\'s own keys',
      `id: n1\ntitle: tar\nplatform: linux\ntags: ['net']\nverified: true\nfavorite: false\ncreated: ${T}\nupdated: ${T}\n`,
      `id: n1\ntitle: tar\nplatform: linux\ntags: ['net']\nverified: true\nfavorite: false\ncreated: ${T}\nupdated: ${U}\n`],
  ])('%s: written in place, the keys it lacks added at its end', async (_name, written, saved) => {
    vi.useFakeTimers({ now: new Date(U), toFake: ['Date'] });
    const end = written.includes('\r') ? '\r\n' : '\n';
    files['tar.md'] = `---${end}${written}---${end}body${end}`;
    await notes().openNote('tar.md', W);
    await notes().saveNote(W);
    expect(files['tar.md']).toBe(`---${end}${saved}---${end}body${end}`);
    await notes().openNote('tar.md', W);
    await notes().saveNote(W);
    expect(files['tar.md']).toBe(`---${end}${saved}---${end}body${end}`);
  });

  it('writes a new title on its own line after a rename, and the rest as read', async () => {
    vi.useFakeTimers({ now: new Date(U), toFake: ['Date'] });
    files['tar.md'] = `---\nweight: 10\ntitle: tar\nid: n1\n---\nbody\n`;
    await notes().openNote('tar.md', W);
    // Renamed in the tree: the file moves, then the open note follows.
    files['archive.md'] = files['tar.md'];
    delete files['tar.md'];
    notes().renameCurrentNote('tar.md', 'archive.md', 'archive');
    await notes().saveNote(W);
    expect(files['archive.md']).toBe(`---\nweight: 10\ntitle: archive\nid: n1\n${added(U)}updated: ${U}\n---\nbody\n`);
  });
});

describe('locked notes', () => {
  const locked =
    '---\nid: s1\ntitle: secret\nverified: false\nfavorite: false\ncreated: T\nupdated: T\nencrypted: true\n' +
    'encryption_version: 1\ncipher: aes-256-gcm\nkdf: argon2id\nsalt: AAAAAAAAAAAAAAAAAAAAAA\nnonce: AAAAAAAAAAAAAAAA\n---\nQUJDREVG\n';

  it('opens read-only and is never written, not even on request', async () => {
    files['s.md'] = locked;
    await notes().openNote('s.md', W);
    expect(notes()).toMatchObject({ isLocked: true, currentContent: '<p>QUJDREVG</p>\n' });
    notes().updateContent('<p>changed</p>');
    expect(notes().isDirty).toBe(false);
    await notes().saveNote(W);
    expect(host.names()).toEqual(['read_note']);
    expect(files['s.md']).toBe(locked);
  });

  it('still follows a rename, and a plain note opened next is editable', async () => {
    files['s.md'] = locked;
    files['a.md'] = block('a');
    await notes().openNote('s.md', W);
    notes().renameCurrentNote('s.md', 'vault/s.md', 's');
    expect(notes().currentNote?.file_path).toBe('vault/s.md');
    await notes().openNote('a.md', W);
    expect(notes().isLocked).toBe(false);
  });
});

describe('createNewNote', () => {
  it.each([
    ['Linux/grep', 'Linux/grep.md'],
    ['Linux/grep.md', 'Linux/grep.md'],
    ['Linux/grep.MD', 'Linux/grep.MD.md'],
  ])('%s writes %s', async (given, path) => {
    vi.useFakeTimers({ now: new Date(T), toFake: ['Date'] });
    await notes().createNewNote(W, given, 'grep');
    const text = files[path];
    const id = notes().currentNote!.id;
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(text).toBe(`---\nid: ${id}\ntitle: grep\nverified: false\nfavorite: false\ncreated: ${T}\nupdated: ${T}\n---\n`);
    expect(host.calls[1]).toEqual({
      cmd: 'add_note_to_db',
      args: { meta: { id, title: 'grep', file_path: path, tags: [], verified: false, favorite: false, created: T, updated: T } },
    });
    expect(notes()).toMatchObject({ currentContent: '<p></p>', isDirty: false, currentNote: { file_path: path } });
  });

  it('saved without typing, a new note has the empty-line marker as its body', async () => {
    await notes().createNewNote(W, 'n', 'n');
    await notes().saveNote(W);
    expect(files['n.md']).toMatch(/---\n<!-- vardik-empty-line -->\n$/);
  });

  it('leaves the file but opens nothing when indexing fails', async () => {
    host.on('add_note_to_db', () => {
      throw 'database is locked';
    });
    expect(await notes().createNewNote(W, 'n', 'n')).toBe('database is locked');
    expect(files['n.md']).toBeDefined();
    expect(notes().currentNote).toBeNull();
    expect(console.error).toHaveBeenCalledWith('Failed to create note:', 'database is locked');
  });
});

describe('renameCurrentNote and clearCurrentNote', () => {
  it.each<[string, [string, string, string], string, string]>([
    ['the note itself', ['Linux/grep.md', 'Linux/rg.md', ' rg '], 'Linux/rg.md', 'rg'],
    ['blank new name', ['Linux/grep.md', 'Linux/rg.md', '  '], 'Linux/rg.md', 'rg'],
    ['its folder', ['Linux', 'Unix', 'Unix'], 'Unix/grep.md', 'grep'],
    ['a folder with a longer name', ['Lin', 'X', 'X'], 'Linux/grep.md', 'grep'],
    ['another note', ['b.md', 'c.md', 'c'], 'Linux/grep.md', 'grep'],
  ])('%s', async (_name, [from, to, name], path, title) => {
    files['Linux/grep.md'] = block('grep');
    await notes().openNote('Linux/grep.md', W);
    notes().updateContent('<p>x</p>');
    const generation = notes().openGeneration;
    notes().renameCurrentNote(from, to, name);
    expect(notes().currentNote).toMatchObject({ file_path: path, title });
    expect(notes()).toMatchObject({ isDirty: true, openGeneration: generation });
  });

  it('clears the note and an identical edit changes nothing', async () => {
    files['a.md'] = block('a') + 'x';
    await notes().openNote('a.md', W);
    notes().updateContent(notes().currentContent);
    expect(notes().isDirty).toBe(false);
    notes().clearCurrentNote();
    expect(notes()).toMatchObject({ currentNote: null, currentContent: '', isDirty: false });
  });
});

describe('content read from the editor', () => {
  /** An editor of the open note whose HTML is `html.value`; counts its reads. */
  function attachEditor(html: { value: string }) {
    const source = { openGeneration: notes().openGeneration, read: vi.fn(() => html.value) };
    notes().attachContentSource(source);
    return source;
  }

  it('is read once after a run of edits, never at an edit, and never from an earlier opening', async () => {
    files['a.md'] = block('a') + 'a';
    files['b.md'] = block('b') + 'b';
    await notes().openNote('a.md', W);
    const html = { value: '<p>a</p>' };
    const source = attachEditor(html);
    html.value = '<p>ab</p>';
    notes().markChanged();
    html.value = '<p>abc</p>';
    notes().markChanged();
    expect(source.read).not.toHaveBeenCalled();
    expect(notes().isDirty).toBe(true);
    expect([notes().takeContent(), notes().takeContent(), source.read.mock.calls.length]).toEqual(['<p>abc</p>', '<p>abc</p>', 1]);
    await notes().openNote('b.md', W);
    notes().markChanged();
    expect(notes().takeContent()).toBe('<p>b</p>\n');
    expect(source.read).toHaveBeenCalledTimes(1);
  });

  it('is what a save writes; an edit during the save keeps the note changed', async () => {
    files['a.md'] = block('a') + 'a';
    await notes().openNote('a.md', W);
    const html = { value: '<p>one</p>' };
    attachEditor(html);
    notes().markChanged();
    const gate = deferred();
    host.on('save_note', ({ filePath, content }) => gate.promise.then(() => void (files[filePath as string] = content as string)));
    const saving = notes().saveNote(W);
    // The save reads the file first, then writes.
    await vi.waitFor(() => expect(host.names().at(-1)).toBe('save_note'), WAIT_BOUND_MS);
    html.value = '<p>two</p>';
    notes().markChanged();
    gate.resolve(null);
    await saving;
    expect(files['a.md']).toMatch(/---\none\n$/);
    expect(notes().isDirty).toBe(true);
    await notes().saveNote(W);
    expect(files['a.md']).toMatch(/---\ntwo\n$/);
    expect(notes().isDirty).toBe(false);
  });

  it('is handed over when the editor goes, unless the note was closed first', async () => {
    files['a.md'] = block('a') + 'a';
    await notes().openNote('a.md', W);
    const html = { value: '<p>a typed</p>' };
    const source = attachEditor(html);
    notes().markChanged();
    notes().detachContentSource(source);
    expect(notes()).toMatchObject({ currentContent: '<p>a typed</p>', contentSource: null, isDirty: true });
    const again = attachEditor(html);
    html.value = '<p>lost</p>';
    notes().markChanged();
    notes().clearCurrentNote();
    notes().detachContentSource(again);
    expect(again.read).not.toHaveBeenCalled();
    expect(notes()).toMatchObject({ currentContent: '', isDirty: false });
  });
});
