// Names of the host's own extension commands on the command channel. The host checks each
// against the window's allowed table; the program's own commands go by their plain names.
export const extensionCommands = {
  dialogOpen: 'ext:dialog|open',
  dialogSave: 'ext:dialog|save',
  dialogMessage: 'ext:dialog|message',
  dialogConfirm: 'ext:dialog|confirm',
  openerOpenUrl: 'ext:opener|open_url',
  openerRevealItem: 'ext:opener|reveal_item_in_dir',
  windowToggleMaximize: 'ext:window|toggle_maximize',
} as const;
