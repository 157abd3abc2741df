export { invokeCommand, setHostTransport } from './ipc';
export type { CommandArgs, HostTransport } from './ipc';
export { assetUrl, pathFromAssetUrl } from './assetUrl';
export { extensionCommands } from './extensionCommands';
export { openDialog, saveDialog, messageDialog, confirmDialog } from './dialogs';
export type { DialogFilter, OpenDialogOptions, SaveDialogOptions, MessageKind } from './dialogs';
export { openUrl, revealItemInDir, toggleMaximize } from './opener';
