// What the notes watcher has told the page lately: which notes another program has open for
// writing, and the paths of the last few reports. A save or a look at the open note waits for
// a writer to close the note, and a save that finds its note gone looks in them for where it went.

/** The longest a read or a save of a note waits for another program to close it. */
export const WRITE_WAIT_MS = 5000;
/** How long a report's paths are kept for a save that finds its note gone. */
const RECENT_MS = 5000;

let writing = new Set<string>();
let recent: { at: number; paths: readonly string[] | null }[] = [];
let waiters: (() => void)[] = [];

/** Takes a report of the watcher: the paths it saw changed (null: anything) and the notes still open for writing. */
export function reportArrived(paths: readonly string[] | null, stillWriting: readonly string[]): void {
  writing = new Set(stillWriting);
  const now = Date.now();
  recent = [...recent.filter((report) => now - report.at < RECENT_MS), { at: now, paths }];
  const woken = waiters;
  waiters = [];
  for (const wake of woken) wake();
}

/** The paths of the reports of the last few seconds; null where one of them said anything may have changed. */
export function recentPaths(): string[] | null {
  const now = Date.now();
  const paths = new Set<string>();
  for (const report of recent) {
    if (now - report.at >= RECENT_MS) continue;
    if (report.paths === null) return null;
    for (const path of report.paths) paths.add(path);
  }
  return [...paths];
}

/** Resolves with the next report, or after `ms` without one. */
export function nextReport(ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(done, ms);
    function done() {
      clearTimeout(timer);
      waiters = waiters.filter((wake) => wake !== done);
      resolve();
    }
    waiters.push(done);
  });
}

/**
 * Resolves once no other program has `path` open for writing, or at `until` whatever it does
 * (by default `WRITE_WAIT_MS` from now; the steps of one save share one bound).
 */
export async function untilClosed(path: string, until = Date.now() + WRITE_WAIT_MS): Promise<void> {
  while (writing.has(path)) {
    const left = until - Date.now();
    if (left <= 0) return;
    await nextReport(left);
  }
}

/** Forgets every report (a workspace opened anew, a test's own start). */
export function resetReports(): void {
  writing = new Set();
  recent = [];
  const woken = waiters;
  waiters = [];
  for (const wake of woken) wake();
}
