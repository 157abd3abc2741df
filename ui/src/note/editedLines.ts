// A block's lines with an edit made in its text as the reader sees it: each line keeps what stands
// before that text (a list marker, a quote's, an indent) and its own line end.
import { editedLine, type Line, type OutLine } from './sourceLines';

/** What stands before the text the reader sees of a line (a list marker, a quote's, an indent), and the blanks of that text a tab stood for; null where they cannot be told apart. */
function leadOf(line: Line, text: string): { markers: string; blanks: string } | null {
  // Where the reader counted a tab as blanks, the line ends with the text after them.
  const rest = line.text.endsWith(text) ? text : text.trimStart();
  if (!line.text.endsWith(rest)) return null;
  return { markers: line.text.slice(0, line.text.length - rest.length), blanks: text.slice(0, text.length - rest.length) };
}

/**
 * The lines of a block whose text as the reader sees it (`reader`, one for each line) is now
 * `now`: a line keeps what stands before its text and its line end; lines joined by the edit end
 * as the last of them, and lines it adds (in code) stand behind what the block's further lines
 * stand behind. Null where a line's text cannot be told apart from its markers.
 */
export function onSourceLines(lines: readonly Line[], reader: readonly string[], now: readonly string[], inContainer: boolean): OutLine[] | null {
  let head = 0;
  while (head < reader.length && head < now.length && reader[head] === now[head]) head += 1;
  let tail = 0;
  while (tail < reader.length - head && tail < now.length - head && reader[reader.length - 1 - tail] === now[now.length - 1 - tail]) tail += 1;
  const was = reader.length - head - tail;
  const count = now.length - head - tail;
  if (count === 0) {
    // Whole lines taken out: the line before them ends as the last of them did (the block's end).
    if (head === 0 || was === 0) return null;
    const before = lines[head - 1];
    const end = tail === 0 ? lines[lines.length - 1].end : before.end;
    return [...lines.slice(0, head - 1), end === before.end ? before : editedLine(before.text, end, before), ...lines.slice(lines.length - tail)];
  }
  // A line added stands behind the markers of the block's further lines (the first that is not
  // blank: a blank line shows none), or none at the top level.
  const second = lines.findIndex((line, i) => i > 0 && line.text.trim() !== '');
  const further = second > 0 ? leadOf(lines[second], reader[second]) : inContainer ? null : { markers: '', blanks: '' };
  // Lines joined end as the last of them; lines added, as the line they follow or else precede.
  const endAt = (i: number) => {
    if (i === count - 1 && was > 0) return lines[head + was - 1].end;
    if (i < was) return lines[head + i].end;
    return (lines[head + was - 1] ?? lines[head - 1] ?? lines[head]).end;
  };
  const out: OutLine[] = lines.slice(0, head);
  for (let i = 0; i < count; i++) {
    const old = i < was ? lines[head + i] : undefined;
    const edited = now[head + i];
    // Text now on a line that was blank stands behind the further lines' markers, which it lacked.
    const filled = old !== undefined && old.text.trim() === '' && edited.trim() !== '';
    const lead = old && !filled ? leadOf(old, reader[head + i]) : further && { markers: further.markers, blanks: '' };
    if (!lead || !edited.startsWith(lead.blanks)) return null;
    const text = edited.slice(lead.blanks.length);
    // An empty line keeps only the markers that are not blanks (a quote's): no line of blanks.
    out.push(editedLine(text === '' ? lead.markers.trimEnd() : lead.markers + text, endAt(i), old));
  }
  out.push(...lines.slice(lines.length - tail));
  return out;
}
