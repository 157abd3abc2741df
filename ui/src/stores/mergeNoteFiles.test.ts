import { describe, expect, it } from 'vitest';
import { serializeFrontmatter, type Frontmatter } from '../note/frontmatter';
import { mergeNoteFiles } from './outsideChanges';

const T = '2026-01-01T00:00:00.000Z';
const NOW = '2026-04-02T10:00:00.000Z';
const block = (title: string, updated = T) => `---\nid: d1\ntitle: ${title}\nverified: false\nfavorite: false\ncreated: ${T}\nupdated: ${updated}\n---\n`;
const written = (title = 'deploy'): Frontmatter => ({ id: 'd1', title, tags: [], verified: false, favorite: false, created: T, updated: NOW });
/** What the page writes for a file that had no front matter. */
const pageBlock = serializeFrontmatter(written('note'));

interface Row {
  name: string;
  base: string;
  ours: string;
  theirs: string;
  /** The title the page holds (deploy where not given), and whether a rename gave it. */
  title?: string;
  renamed?: boolean;
  /** The file the join writes; null for a copy beside it. */
  join: string | null;
}

const ROWS: Row[] = [
  {
    name: 'a byte-order mark the other program wrote into a note without front matter stays first',
    base: 'A.\n',
    ours: `${pageBlock}A ours.\n`,
    theirs: '\uFEFFA.\n\nB.\n',
    title: 'note',
    join: `\uFEFF${pageBlock}A ours.\n\nB.\n`,
  },
  {
    name: 'CR LF lines and a byte-order mark written outside into a note without front matter: the page\'s block takes them',
    base: 'A.\n',
    ours: `${pageBlock}A ours.\n`,
    theirs: '\uFEFFA.\r\n\r\nB.\r\n',
    title: 'note',
    join: `\uFEFF${pageBlock.replace(/\n/g, '\r\n')}A ours.\r\n\r\nB.\r\n`,
  },
  {
    name: 'a byte-order mark before the front matter, the user editing the body',
    base: `\uFEFF${block('deploy')}A.\n\nB.\n`,
    ours: `\uFEFF${block('deploy', NOW)}A ours.\n\nB.\n`,
    theirs: `\uFEFF${block('deploy')}A.\n\nB theirs.\n`,
    join: `\uFEFF${block('deploy', NOW)}A ours.\n\nB theirs.\n`,
  },
  {
    name: 'a line written above the front matter: no front matter, one block of its lines',
    base: `${block('deploy')}A.\n\nB.\n`,
    ours: `${block('deploy', NOW)}A ours.\n\nB.\n`,
    theirs: `Intro.\n${block('deploy')}A.\n\nB theirs.\n`,
    join: `Intro.\n${block('deploy')}A ours.\n\nB theirs.\n`,
  },
  {
    name: 'a closing line with a trailing blank',
    base: `${block('deploy')}A.\n\nB.\n`,
    ours: `${block('deploy', NOW)}A ours.\n\nB.\n`,
    theirs: `${block('deploy').replace(/---\n$/, '--- \n')}A.\n\nB theirs.\n`,
    join: `${block('deploy').replace(/---\n$/, '--- \n')}A ours.\n\nB theirs.\n`,
  },
  {
    name: 'a block without a title added outside to a note without one: the title is the one the page shows',
    base: 'A.\n',
    ours: `${pageBlock}A ours.\n`,
    theirs: '---\ntags: [x]\n---\nA.\n\nB.\n',
    title: 'note',
    join: `---\ntags: [x]\nid: d1\ntitle: note\nverified: false\nfavorite: false\ncreated: ${T}\nupdated: ${NOW}\n---\nA ours.\n\nB.\n`,
  },
  {
    name: 'the title changed outside, the body by the user',
    base: `${block('deploy')}A.\n`,
    ours: `${block('deploy', NOW)}A ours.\n`,
    theirs: `${block('Deploy guide')}A.\n`,
    join: `${block('Deploy guide', NOW)}A ours.\n`,
  },
  {
    name: 'the note renamed, the body and another key changed outside',
    base: `${block('deploy')}A.\n\nB.\n`,
    ours: `${block('release', NOW)}A.\n\nB.\n`,
    theirs: `${block('deploy').replace('favorite: false', 'favorite: true')}A.\n\nB theirs.\n`,
    title: 'release',
    renamed: true,
    join: `${block('release', NOW).replace('favorite: false', 'favorite: true')}A.\n\nB theirs.\n`,
  },
  {
    name: 'the note renamed as the other program changed its title',
    base: `${block('deploy')}A.\n`,
    ours: `${block('release', NOW)}A.\n`,
    theirs: `${block('Deploy guide')}A.\n`,
    title: 'release',
    renamed: true,
    join: null,
  },
  {
    name: 'the note renamed as the other program gave it the same title',
    base: `${block('deploy')}A.\n`,
    ours: `${block('release', NOW)}A.\n`,
    theirs: `${block('release')}A.\n`,
    title: 'release',
    renamed: true,
    join: `${block('release', NOW)}A.\n`,
  },
  {
    name: 'CR LF lines and a byte-order mark written outside into a note with front matter',
    base: `${block('deploy')}A.\n\nB.\n`,
    ours: `${block('deploy', NOW)}A ours.\n\nB.\n`,
    theirs: `\uFEFF${block('deploy')}A.\n\nB.\n`.replace(/\n/g, '\r\n'),
    join: `\uFEFF${block('deploy', NOW)}A ours.\n\nB.\n`.replace(/\n/g, '\r\n'),
  },
];

describe('mergeNoteFiles', () => {
  it.each(ROWS)('$name', ({ base, ours, theirs, title, renamed, join }) => {
    expect(mergeNoteFiles(base, ours, theirs, written(title), renamed ?? false)).toBe(join);
  });
});
