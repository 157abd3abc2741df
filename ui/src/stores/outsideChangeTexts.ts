// What the page tells the user about changes another program made to the notes: in both of the
// interface's languages, apart from its dictionaries, as the other messages of a save are.
type Texts = Record<'en' | 'zh', string>;

const TEXTS = {
  conflict: {
    en: '"{note}" was changed by another program while you edited the same part of it. "{note}" keeps the other program\'s version; your version is saved as "{copy}", which is open now.',
    zh: '“{note}”在您编辑的同一部分被另一个程序修改。“{note}”保留另一个程序的版本；您的版本已保存为“{copy}”，现已打开。',
  },
  unreadable: {
    en: '"{note}" cannot be read now ({error}), so it is left as it is. Your version is saved as "{copy}", which is open now.',
    zh: '“{note}”现在无法读取（{error}），因此保持原样。您的版本已保存为“{copy}”，现已打开。',
  },
  writtenAgain: {
    en: '"{note}" was deleted outside Vardik while it had unsaved changes. It has been written again with your version.',
    zh: '“{note}”在有未保存更改时被 Vardik 之外删除。已用您的版本重新写入。',
  },
  notFollowed: {
    en: 'Changes made to the notes folder outside Vardik cannot be followed as they happen ({error}). Vardik keeps working: it checks the open note when its window is focused and before each save.',
    zh: '无法实时跟踪在 Vardik 之外对笔记文件夹所做的更改（{error}）。Vardik 仍可正常使用：窗口获得焦点时以及每次保存前，都会检查当前打开的笔记。',
  },
} satisfies Record<string, Texts>;

export type OutsideChangeText = keyof typeof TEXTS;

export function outsideChangeText(language: string, key: OutsideChangeText, params: Record<string, string> = {}): string {
  let text: string = TEXTS[key][language === 'en' ? 'en' : 'zh'];
  for (const [name, value] of Object.entries(params)) text = text.split(`{${name}}`).join(value);
  return text;
}
