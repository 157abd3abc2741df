// Failures of actions the user started outside a dialog's own message line: the web view's alert,
// which the host shows as a message box, tells the user what the console line says.

/** For a failure whose console line was written where it was caught (a store). */
export function alertFailure(text: string, detail: string): void {
  window.alert(`${text} ${detail}`);
}

/** For a failure caught here: its console line, and the same in the alert. */
export function reportFailure(text: string, error: unknown): void {
  console.error(text, error);
  alertFailure(text, String(error));
}
