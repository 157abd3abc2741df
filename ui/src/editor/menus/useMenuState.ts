// The floating layers of one editor: the context menus with their submenus and the toolbar
// dropdowns, and the one rule that closes them all.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { TextRange } from '../codeBlockRange';
import type { Point } from './placement';

export type SubmenuName = 'format' | 'paragraph' | 'align' | 'scale';
export type DropdownName = 'textColor' | 'highlight' | 'fontSize';

export interface DropdownState {
  name: DropdownName;
  left: number;
  top: number;
}

/** Elements carrying this attribute (menus, submenus, dropdowns and their buttons) are not "outside". */
export const POPUP_ATTRIBUTE = 'data-editor-popup';

const SUBMENU_CLOSE_DELAY_MS = 100;

export function useMenuState() {
  const [textMenu, setTextMenu] = useState<Point | null>(null);
  const [editorMenu, setEditorMenu] = useState<Point | null>(null);
  const [submenu, setSubmenu] = useState<SubmenuName | null>(null);
  const [submenuPositions, setSubmenuPositions] = useState<Partial<Record<SubmenuName, Point>>>({});
  const [dropdown, setDropdown] = useState<DropdownState | null>(null);
  // Read by actions at the moment they run, so they live in refs as well as in state.
  const textSelection = useRef<TextRange | null>(null);
  const dropdownSelection = useRef<TextRange | null>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const cancelSubmenuClose = useCallback(() => {
    if (closeTimer.current !== null) clearTimeout(closeTimer.current);
    closeTimer.current = null;
  }, []);

  const openSubmenu = useCallback(
    (name: SubmenuName, position: Point) => {
      cancelSubmenuClose();
      setSubmenu(name);
      setSubmenuPositions((positions) => ({ ...positions, [name]: position }));
    },
    [cancelSubmenuClose],
  );

  const scheduleSubmenuClose = useCallback(() => {
    cancelSubmenuClose();
    closeTimer.current = setTimeout(() => {
      closeTimer.current = null;
      setSubmenu(null);
    }, SUBMENU_CLOSE_DELAY_MS);
  }, [cancelSubmenuClose]);

  const closeAll = useCallback(() => {
    cancelSubmenuClose();
    setTextMenu(null);
    setEditorMenu(null);
    setSubmenu(null);
    setSubmenuPositions({});
    setDropdown(null);
    dropdownSelection.current = null;
  }, [cancelSubmenuClose]);

  const openTextMenu = useCallback((at: Point, selection: TextRange | null) => {
    textSelection.current = selection;
    setTextMenu(at);
  }, []);

  const closeTextMenu = useCallback(() => {
    textSelection.current = null;
    setTextMenu(null);
    setSubmenu(null);
  }, []);

  const openDropdown = useCallback((state: DropdownState, selection: TextRange | null) => {
    dropdownSelection.current = selection;
    setTextMenu(null);
    setEditorMenu(null);
    setDropdown(state);
  }, []);

  const closeDropdown = useCallback(() => {
    dropdownSelection.current = null;
    setDropdown(null);
  }, []);

  useEffect(() => cancelSubmenuClose, [cancelSubmenuClose]);

  const anyOpen = textMenu !== null || editorMenu !== null || dropdown !== null;
  useCloseRule(anyOpen, closeAll);

  // One object per state, so that callers can depend on it.
  return useMemo(
    () => ({
      textMenu,
      editorMenu,
      submenu,
      submenuPositions,
      dropdown,
      textSelection,
      dropdownSelection,
      openTextMenu,
      closeTextMenu,
      setEditorMenu,
      openSubmenu,
      scheduleSubmenuClose,
      cancelSubmenuClose,
      openDropdown,
      closeDropdown,
      closeAll,
    }),
    [
      textMenu, editorMenu, submenu, submenuPositions, dropdown, textSelection, dropdownSelection, openTextMenu,
      closeTextMenu, setEditorMenu, openSubmenu, scheduleSubmenuClose, cancelSubmenuClose, openDropdown,
      closeDropdown, closeAll,
    ],
  );
}

export type MenuState = ReturnType<typeof useMenuState>;

/**
 * While anything is open: a click outside every popup, or Escape anywhere, closes everything.
 * Armed on the next turn of the event loop, so the click that opened a layer does not count.
 */
export function useCloseRule(active: boolean, close: () => void) {
  useEffect(() => {
    if (!active) return;
    const onClick = (event: MouseEvent) => {
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest(`[${POPUP_ATTRIBUTE}]`)) return;
      close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') close();
    };
    const timer = setTimeout(() => {
      document.addEventListener('click', onClick, true);
      window.addEventListener('keydown', onKey, true);
    }, 0);
    return () => {
      clearTimeout(timer);
      document.removeEventListener('click', onClick, true);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [active, close]);
}
