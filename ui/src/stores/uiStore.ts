// Interface state that lives only as long as the page.
import { create } from 'zustand';
import { makeSecmodeCode } from './secmodeCode';
import { sha256Hex } from './textDigest';

export type DialogName = 'settings' | 'export' | 'backup';

export interface UiState {
  activeDialog: string | null;
  searchQuery: string;
  showOutline: boolean;
  secmodeLocked: boolean;
  secmodeCode: string | null;
  secmodeCodeHash: string | null;
  showSecmodeCodeModal: boolean;

  openDialog(name: DialogName | string): void;
  closeDialog(): void;
  setSearchQuery(text: string): void;
  generateSecmodeCode(): Promise<string>;
  verifySecmodeCode(text: string): Promise<boolean>;
  clearSecmodeCode(): void;
  hideSecmodeModal(): void;
  lockSecmode(): void;
  unlockSecmode(): void;
}

export const useUiStore = create<UiState>()((set, get) => ({
  activeDialog: null,
  searchQuery: '',
  showOutline: true,
  secmodeLocked: false,
  secmodeCode: null,
  secmodeCodeHash: null,
  showSecmodeCodeModal: false,

  openDialog: (name) => set({ activeDialog: name }),
  closeDialog: () => set({ activeDialog: null }),
  setSearchQuery: (text) => set({ searchQuery: text }),

  async generateSecmodeCode() {
    const code = makeSecmodeCode();
    const hash = await sha256Hex(code);
    set({ secmodeCode: code, secmodeCodeHash: hash, showSecmodeCodeModal: true });
    return code;
  },

  async verifySecmodeCode(text) {
    const held = get().secmodeCodeHash;
    if (!held) return false;
    const equal = (await sha256Hex(text)) === held;
    if (equal) set({ secmodeCode: null, secmodeCodeHash: null });
    return equal;
  },

  clearSecmodeCode: () => set({ secmodeCode: null, secmodeCodeHash: null }),
  hideSecmodeModal: () => set({ showSecmodeCodeModal: false }),
  lockSecmode: () => set({ secmodeLocked: true, showSecmodeCodeModal: false }),
  unlockSecmode: () => set({ secmodeLocked: false }),
}));
