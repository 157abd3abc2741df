// Notes of the sizes people keep: long runbooks, pasted logs, long checklists. The same text on
// every run. Shared by the page's unit tests, the end-to-end tests and the page benchmark.

/** A paragraph per step, each with bold text, inline code and a link (2,000: about 190 KB). */
export function proseNote(paragraphs) {
  const lines = [];
  for (let i = 0; i < paragraphs; i += 1) {
    lines.push(`Step ${i}: **check it** with \`kubectl get pods -n ns${i}\` or see [docs](https://ex.com/${i}) first.`);
  }
  return `${lines.join('\n\n')}\n`;
}

/** One-line list items with inline code (5,000: about 210 KB). */
export function listNote(items) {
  const lines = [];
  for (let i = 0; i < items; i += 1) lines.push(`- item ${i}: run \`systemctl status u${i}\``);
  return `${lines.join('\n')}\n`;
}

/** Level-2 sections, each one line holding "restart" once (1,000: about 70 KB). */
export function sectionsNote(sections) {
  const parts = [];
  for (let i = 0; i < sections; i += 1) parts.push(`## Section ${i} of the runbook\n\nrestart \`svc-${i} --now --force\` then`);
  return `${parts.join('\n\n')}\n`;
}

/** A pasted log in one code block (16,000 lines: about 1 MB). */
export function logNote(lines) {
  const out = ['```'];
  for (let i = 0; i < lines; i += 1) {
    const minute = String(i % 60).padStart(2, '0');
    out.push(`2026-12-16 04:${minute}:00 INFO [w${i % 16}] GET /api/v1/items/${i} 200 in ${i % 997} ms`);
  }
  out.push('```');
  return `${out.join('\n')}\n`;
}

/**
 * A project's README as people write them for a forge: a centred header of raw HTML, then a
 * section per tool, each with a centred image in raw HTML, prose with links and inline code, a
 * list item that starts with a heading over nested task items, a pipe table, a code fence and a
 * one-line `<details>` (100 sections: about 212 KB, 214 lines of raw HTML).
 */
export function readmeNote(sections) {
  const parts = [
    '<h1 align="center">',
    '  <img src="docs/logo.svg" alt="toolbox" width="120"><br>',
    '  Toolbox',
    '</h1>',
    '',
    '<p align="center">',
    '  <a href="https://ex.com/ci"><img src="https://ex.com/ci.svg" alt="CI"></a>',
    '  <a href="https://ex.com/license"><img src="https://ex.com/license.svg" alt="License"></a>',
    '</p>',
    '',
    '<div align="center">',
    '  <sub>Built for people who live in a terminal &mdash; <a href="#install">install</a></sub>',
    '</div>',
    '',
    '<br>',
    '',
    '<p align="center"><b>Toolbox</b> keeps your tools in one place.</p>',
    '',
    '<hr>',
  ];
  const words = 'the tool reads its configuration once, keeps a cache of what it fetched, and writes nothing else';
  for (let i = 0; i < sections; i += 1) {
    parts.push(
      '',
      `## Tool ${i}: \`tool-${i}\``,
      '',
      `<p align="center"><a href="https://ex.com/tool-${i}"><img src="images/tool-${i}.png" alt="tool-${i}" width="480"></a><br><em>tool-${i} at work</em></p>`,
      '',
      `Install \`tool-${i}\` with the package manager, then read [the guide][guide-${i}] and **check** the file in \`~/.config/tool-${i}/config.toml\`; ` +
        `${words}. See https://ex.com/tool-${i}/faq for more, or <https://ex.com/tool-${i}/issues> &amp; the *chat*. ${words}; ${words}.`,
      '',
      `When something looks wrong, run \`tool-${i} doctor\` first: ${Array(8).fill(words).join(', and ')}.`,
      '',
      '- ### Options',
      `    - [ ] \`--fast\` skips the checks of step ${i}`,
      '    - [x] `--quiet` prints only errors',
      `    - [ ] \`--jobs N\` runs N at once, up to ${i % 32} by default`,
      '',
      '| flag | default | what it does |',
      '|---|---|---|',
      `| \`-v\` | off | verbose output for run ${i} |`,
      `| \`-o FILE\` | stdout | where tool-${i} writes its report |`,
      '',
      '```sh',
      `tool-${i} --init && tool-${i} run --jobs 4 ./src/${i}`,
      `tool-${i} report --format json > report-${i}.json`,
      '```',
      '',
      `<details><summary>Changes in tool-${i}</summary>Fixed the cache of run ${i}; the report keeps its order.</details>`,
      '',
      `[guide-${i}]: https://ex.com/guide/${i}`,
    );
  }
  parts.push('', 'That is all: open an issue for anything else.');
  return `${parts.join('\n')}\n`;
}

/** A small note of a few lines (about 0.2 KB). */
export function smallNote() {
  return '# tar\n\nCreate an archive:\n\n`tar -czf archive.tar.gz folder/`\n\nList its contents with `tar -tzf archive.tar.gz`.\n';
}

/** A note file: the front-matter block the page writes, then the body. */
export function noteFile(id, title, body) {
  const time = '2026-01-01T00:00:00.000Z';
  return `---\nid: ${id}\ntitle: ${title}\nverified: false\nfavorite: false\ncreated: ${time}\nupdated: ${time}\n---\n${body}`;
}
