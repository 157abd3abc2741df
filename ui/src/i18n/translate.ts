import { en, type MessageKey } from './en';
import { zh } from './zh';
import type { Language } from '../stores/workspaceSettings';

export type { MessageKey };
export type TranslateParams = Record<string, string | number>;

const dictionaries: Record<Language, Record<string, string>> = { en, zh };

/** The text of a key in the language (English, then the key itself, when missing), filled in. */
export function translate(language: Language | string, key: MessageKey | string, params: TranslateParams = {}): string {
  const dictionary: Record<string, string> | undefined = dictionaries[language as Language];
  let text = dictionary?.[key] ?? (en as Record<string, string>)[key] ?? key;
  for (const [name, value] of Object.entries(params)) {
    text = text.split(`{${name}}`).join(String(value));
  }
  return text;
}
