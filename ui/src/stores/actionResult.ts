// What a workspace store action answers: never a rejection, but its value or the error text of
// what failed. A failure may carry what was done before it failed (the extra fields `F`).

export type ActionResult<T = void, F extends object = object> = { ok: true; value: T } | ({ ok: false; error: string } & F);

export function succeeded(): { ok: true; value: void };
export function succeeded<T>(value: T): { ok: true; value: T };
export function succeeded<T>(value?: T): { ok: true; value: T | undefined } {
  return { ok: true, value };
}

/** Command errors are strings already; anything else is turned into its text. */
export function failed(error: unknown): { ok: false; error: string } {
  return { ok: false, error: String(error) };
}
