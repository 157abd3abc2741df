// The page's one road to the native side: a command name and an argument object go out over
// the `ipc` script message handler; the host replies with an envelope as its JSON text (an
// envelope object is taken as well).

export type CommandArgs = Record<string, unknown>;

type Envelope = { ok: true; value?: unknown } | { ok: false; error: unknown };

/** Sends one message and resolves with the raw reply of the host. */
export type HostTransport = (message: string) => Promise<unknown>;

interface IpcHandler {
  postMessage(message: string): Promise<unknown> | unknown;
}

function webkitTransport(): HostTransport {
  return (message) => {
    const handler = (
      globalThis as { webkit?: { messageHandlers?: { ipc?: IpcHandler } } }
    ).webkit?.messageHandlers?.ipc;
    if (!handler) return Promise.reject('The command channel is not available');
    return Promise.resolve(handler.postMessage(message));
  };
}

let transport: HostTransport = webkitTransport();

/** Replaces the channel (unit tests install a fake host); answers the previous one. */
export function setHostTransport(next: HostTransport | null): HostTransport {
  const previous = transport;
  transport = next ?? webkitTransport();
  return previous;
}

function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

function readEnvelope(reply: unknown): Envelope {
  const parsed = typeof reply === 'string' ? JSON.parse(reply) : reply;
  if (parsed && typeof parsed === 'object' && typeof (parsed as { ok?: unknown }).ok === 'boolean') {
    return parsed as Envelope;
  }
  throw new Error('Invalid reply from the host');
}

/**
 * Calls a command. Resolves with its JSON answer (null for none) and rejects with its error
 * text, always a plain string. `options` is carried for callers that pass one and not used.
 */
export async function invokeCommand<T = unknown>(
  name: string,
  args: CommandArgs = {},
  _options?: unknown,
): Promise<T> {
  let reply: unknown;
  try {
    reply = await transport(JSON.stringify({ cmd: name, args }));
  } catch (error) {
    throw errorText(error);
  }
  let envelope: Envelope;
  try {
    envelope = readEnvelope(reply);
  } catch (error) {
    throw errorText(error);
  }
  if (envelope.ok) return (envelope.value ?? null) as T;
  throw errorText(envelope.error);
}
