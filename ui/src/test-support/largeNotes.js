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

/** A small note of a few lines (about 0.2 KB). */
export function smallNote() {
  return '# tar\n\nCreate an archive:\n\n`tar -czf archive.tar.gz folder/`\n\nList its contents with `tar -tzf archive.tar.gz`.\n';
}

/** A note file: the front-matter block the page writes, then the body. */
export function noteFile(id, title, body) {
  const time = '2026-01-01T00:00:00.000Z';
  return `---\nid: ${id}\ntitle: ${title}\nverified: false\nfavorite: false\ncreated: ${time}\nupdated: ${time}\n---\n${body}`;
}
