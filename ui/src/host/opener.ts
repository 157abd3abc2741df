import { extensionCommands } from './extensionCommands';
import { invokeCommand } from './ipc';

/** Opens an http, https, mailto or tel address with the system's handler. */
export async function openUrl(url: string): Promise<void> {
  await invokeCommand(extensionCommands.openerOpenUrl, { url });
}

/** Shows a file in the system's file manager, selected. */
export async function revealItemInDir(path: string): Promise<void> {
  await invokeCommand(extensionCommands.openerRevealItem, { path });
}

export async function toggleMaximize(): Promise<void> {
  await invokeCommand(extensionCommands.windowToggleMaximize, { label: 'main' });
}
