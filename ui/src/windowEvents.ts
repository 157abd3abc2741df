// Window events that pass between the shell and the editor without either importing the other.
export const FOCUS_GLOBAL_SEARCH = 'vardik:focus-global-search';
export const FIND_IN_NOTE = 'vardik:find-in-note';
