// Start-up timing lines; silent in the product build.
export function debugTrace(line: string): void {
  if (import.meta.env.DEV && import.meta.env.MODE !== 'test') console.debug(line);
}
