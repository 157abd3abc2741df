// The settings of settings.json as the page holds them, and how stored values are read.

export const themeIds = [
  'sakura-spring', 'mint-meadow', 'sky-clouds', 'golden-hour', 'lavender-dreams', 'forest-morning',
  'ocean-twilight', 'rose-garden', 'butterfly-meadow', 'snow-crystal', 'peach-blush', 'sage-leaf',
  'warm-sand', 'paper-cream', 'cotton-cloud', 'cloudy-sky', 'coral-reef',
] as const;

export type ThemeId = (typeof themeIds)[number];
export type Language = 'zh' | 'en';

export interface WorkspaceSettings {
  theme: ThemeId;
  language: Language;
  /** Seconds, as stored: the file may hold anything, so read it through autoSaveSeconds. */
  autoSaveInterval: number;
  /** As stored: read it through backupKeepCount. */
  backupCount: number;
  lastOpenedPath?: unknown;
  imageSavePath?: string | null;
}

export const DEFAULT_AUTO_SAVE_SECONDS = 30;
export const DEFAULT_BACKUP_COUNT = 10;

export function defaultSettings(): WorkspaceSettings {
  return {
    theme: 'sakura-spring',
    language: 'zh',
    autoSaveInterval: DEFAULT_AUTO_SAVE_SECONDS,
    backupCount: DEFAULT_BACKUP_COUNT,
  };
}

/**
 * Reads whatever read_workspace_settings answered into the held form. `writeBack` tells whether
 * the theme or the language had to be corrected (an absent value counts as corrected).
 */
export function normalizeSettings(stored: unknown): { settings: WorkspaceSettings; writeBack: boolean } {
  const raw = (stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {}) as Record<string, unknown>;
  const theme = (themeIds as readonly unknown[]).includes(raw.theme) ? (raw.theme as ThemeId) : 'sakura-spring';
  const language: Language = raw.language === 'en' ? 'en' : 'zh';
  const settings: WorkspaceSettings = {
    theme,
    language,
    autoSaveInterval: (raw.autoSaveInterval || DEFAULT_AUTO_SAVE_SECONDS) as number,
    backupCount: (raw.backupCount || DEFAULT_BACKUP_COUNT) as number,
  };
  if ('lastOpenedPath' in raw) settings.lastOpenedPath = raw.lastOpenedPath;
  if ('imageSavePath' in raw) settings.imageSavePath = raw.imageSavePath as string | null;
  return { settings, writeBack: theme !== raw.theme || language !== raw.language };
}

function positiveNumber(value: unknown): number | null {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) && n > 0 ? n : null;
}

/** The autosave delay in seconds: a positive number kept within 10 to 300, else the default. */
export function autoSaveSeconds(value: unknown): number {
  const n = positiveNumber(value);
  return n === null ? DEFAULT_AUTO_SAVE_SECONDS : Math.min(300, Math.max(10, n));
}

/** How many backups to keep: a whole number of at least 1, else the default. */
export function backupKeepCount(value: unknown): number {
  const n = positiveNumber(value);
  return n === null ? DEFAULT_BACKUP_COUNT : Math.max(1, Math.floor(n));
}
