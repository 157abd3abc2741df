// Start-up timing lines; silent in the product build.
export function debugTrace(line: string): void {
  if (import.meta.env.DEV && import.meta.env.MODE !== 'test') console.debug(line);
}

/** A point of the start-up on the page's timeline, where the start-up benchmark reads it. */
export function startupMark(name: string): void {
  performance.mark(`vardik: ${name}`);
}
