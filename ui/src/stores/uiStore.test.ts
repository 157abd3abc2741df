import { beforeEach, describe, expect, it, vi } from 'vitest';
import { resetStores } from './resetStores';
import { makeSecmodeCode } from './secmodeCode';
import { sha256Hex } from './textDigest';
import { useUiStore } from './uiStore';

const ui = () => useUiStore.getState();
beforeEach(resetStores);

describe('session-lock code', () => {
  it.each([
    [[0, 0, 0, 0], '100000'],
    [[0x00, 0x0d, 0xbb, 0x9f], '999999'], // 899999
    [[0x00, 0x0d, 0xbb, 0xa0], '100000'], // 900000
    [[0xff, 0xff, 0xff, 0xff], '100001'], // -1
    [[0x80, 0x00, 0x00, 0x00], '183648'], // -2147483648
  ])('bytes %j give %s', (bytes, code) => {
    vi.spyOn(crypto, 'getRandomValues').mockImplementation((array) => {
      (array as Uint8Array).set(bytes);
      return array;
    });
    expect(makeSecmodeCode()).toBe(code);
  });

  it('hashes UTF-8 text as lower-case hex', async () => {
    expect(await sha256Hex('abc')).toBe('ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
  });
});

describe('UiStore', () => {
  it('generates a code, verifies it once, and clears it', async () => {
    expect(await ui().verifySecmodeCode('123456')).toBe(false);
    const code = await ui().generateSecmodeCode();
    expect(code).toMatch(/^[1-9]\d{5}$/);
    expect(ui()).toMatchObject({ secmodeCode: code, secmodeCodeHash: await sha256Hex(code), showSecmodeCodeModal: true });
    ui().lockSecmode();
    expect(ui()).toMatchObject({ secmodeLocked: true, showSecmodeCodeModal: false });
    expect(await ui().verifySecmodeCode(code === '999999' ? '100000' : String(Number(code) + 1))).toBe(false);
    expect(ui().secmodeCodeHash).not.toBeNull();
    expect(await ui().verifySecmodeCode(code)).toBe(true);
    expect(ui()).toMatchObject({ secmodeCode: null, secmodeCodeHash: null, secmodeLocked: true });
    ui().unlockSecmode();
    expect(ui().secmodeLocked).toBe(false);
  });

  it('opens and closes dialogs and keeps the search text', () => {
    ui().openDialog('export');
    ui().setSearchQuery('grep');
    expect(ui()).toMatchObject({ activeDialog: 'export', searchQuery: 'grep', showOutline: true });
    ui().closeDialog();
    expect(ui().activeDialog).toBeNull();
  });
});
