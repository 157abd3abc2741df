// A stand-in for the native side in unit tests: it speaks the same envelope over the same
// transport seam, so the code under test runs its real invokeCommand.
import { CREATE_ONLY, NOTE_CHANGED_ON_DISK } from '../stores/outsideChanges';
import { sha256Hex } from '../stores/textDigest';
import { setHostTransport, type CommandArgs } from './ipc';

export type FakeHandler = (args: CommandArgs) => unknown;

export interface FakeCall {
  cmd: string;
  args: CommandArgs;
}

export interface FakeHost {
  calls: FakeCall[];
  /** The names of the calls so far, in order. */
  names(): string[];
  on(cmd: string, handler: FakeHandler): void;
  restore(): void;
}

/**
 * Installs a fake host. A handler answers with its value (or the value its promise resolves
 * with); a handler that throws or rejects answers that error text. A name without a handler
 * answers the dispatcher's "Command X not found".
 */
export function installFakeHost(handlers: Record<string, FakeHandler> = {}): FakeHost {
  const table = new Map(Object.entries(handlers));
  const calls: FakeCall[] = [];
  const previous = setHostTransport(async (message) => {
    const { cmd, args } = JSON.parse(message) as FakeCall;
    calls.push({ cmd, args });
    const handler = table.get(cmd);
    if (!handler) return { ok: false, error: `Command ${cmd} not found` };
    try {
      const value = await handler(args);
      return { ok: true, value: value === undefined ? null : value };
    } catch (error) {
      return { ok: false, error: typeof error === 'string' ? error : String(error) };
    }
  });
  return {
    calls,
    names: () => calls.map((c) => c.cmd),
    on: (cmd, handler) => void table.set(cmd, handler),
    restore: () => void setHostTransport(previous),
  };
}

/** A promise with its settle functions, for answers a test releases at a chosen moment. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/**
 * `save_note` over a test's files, as the host answers it: given `expectedHash`, it writes only
 * while the file still holds the text of that digest; given an empty one, only where no file is.
 */
export function savingInto(read: (path: string) => string | undefined, write: (path: string, text: string) => void): FakeHandler {
  return async ({ filePath, content, expectedHash }) => {
    if (typeof expectedHash === 'string') {
      const held = read(filePath as string);
      const expected = expectedHash === CREATE_ONLY ? held === undefined : held !== undefined && (await sha256Hex(held)) === expectedHash;
      if (!expected) throw NOTE_CHANGED_ON_DISK;
    }
    write(filePath as string, content as string);
  };
}
