import { extensionCommands } from './extensionCommands';
import { invokeCommand } from './ipc';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  directory?: boolean;
  multiple?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type MessageKind = 'info' | 'warning' | 'error';

function singlePath(answer: unknown): string | null {
  if (typeof answer === 'string' && answer !== '') return answer;
  if (Array.isArray(answer) && typeof answer[0] === 'string') return answer[0];
  return null;
}

/** The native open dialog: one chosen file or folder, or null when the user cancels. */
export async function openDialog(options: OpenDialogOptions = {}): Promise<string | null> {
  const answer = await invokeCommand(extensionCommands.dialogOpen, {
    options: { ...options, multiple: false },
  });
  return singlePath(answer);
}

/** The native save dialog: the chosen target, or null when the user cancels. */
export async function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  return singlePath(await invokeCommand(extensionCommands.dialogSave, { options }));
}

export async function messageDialog(
  message: string,
  options: { title?: string; kind?: MessageKind } = {},
): Promise<void> {
  await invokeCommand(extensionCommands.dialogMessage, { message, options });
}

export async function confirmDialog(message: string, options: { title?: string } = {}): Promise<boolean> {
  return (await invokeCommand(extensionCommands.dialogConfirm, { message, options })) === true;
}
