export function proseNote(paragraphs: number): string;
export function listNote(items: number): string;
export function sectionsNote(sections: number): string;
export function logNote(lines: number): string;
export function smallNote(): string;
export function noteFile(id: string, title: string, body: string): string;
