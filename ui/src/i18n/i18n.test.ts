import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost } from '../host/fakeHost';
import { resetStores } from '../stores/resetStores';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { en } from './en';
import { translate } from './translate';
import { useLanguage } from './useLanguage';
import { zh } from './zh';

afterEach(resetStores);

describe('dictionaries', () => {
  it('hold the same 148 keys in the same order', () => {
    expect(Object.keys(en)).toHaveLength(148);
    expect(Object.keys(zh)).toEqual(Object.keys(en));
  });

  it('share the four texts meant to be the same in both', () => {
    for (const key of ['chinese', 'english', 'switchToEnglish', 'switchToChinese'] as const) expect(zh[key]).toBe(en[key]);
    expect(en.switchToEnglish).toBe('切换到英文');
    expect(en.switchToChinese).toBe('Switch to Chinese');
  });
});

describe('translate', () => {
  it.each<[string, string, Record<string, string | number> | undefined, string]>([
    ['en', 'deleteItems', { count: 3 }, 'Delete 3 item(s)?'],
    ['zh', 'deleteItems', { count: 3 }, '删除 3 个项目？'],
    ['en', 'exportedTo', undefined, 'Exported to: {path}'],
    ['en', 'backupCreated', { path: '/b/x.zip' }, 'Backup created:\n/b/x.zip'],
    ['zh', 'backupCreated', { path: '/b/x.zip' }, '备份已创建：\n/b/x.zip'],
    ['en', 'moveNotePrompt', { name: 'a{name}' }, 'Move "a{name}" to:'],
    ['en', 'exportFailed', { error: '{path}', path: 'P' }, 'Export failed: P'],
    ['en', 'noSuchKey', {}, 'noSuchKey'],
    ['fr', 'retry', {}, 'Retry'],
    ['zh', 'loading', {}, '加载中...'],
  ])('%s %s %j', (language, key, params, text) => {
    expect(translate(language, key, params)).toBe(text);
  });
});

describe('useLanguage', () => {
  it('follows the settings and switches only after the settings are saved', async () => {
    const saved: unknown[] = [];
    const host = installFakeHost({ save_workspace_settings: ({ settings }) => void saved.push(settings) });
    useWorkspaceStore.setState({ workspacePath: '/w' });
    const { result } = renderHook(() => useLanguage());
    expect(result.current.language).toBe('zh');
    expect(result.current.t('retry')).toBe('重试');
    await act(() => result.current.toggleLanguage());
    expect(result.current.t('retry')).toBe('Retry');
    expect(saved).toEqual([expect.objectContaining({ language: 'en' })]);
    host.on('save_workspace_settings', () => {
      throw 'Read-only file system (os error 30)';
    });
    await act(() => result.current.setLanguage('zh').catch(() => {}));
    expect(result.current.language).toBe('en');
    host.restore();
  });
});
