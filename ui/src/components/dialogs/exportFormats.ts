// What each export format asks of the save dialog and which command writes it.

export type ExportFormat = 'html' | 'print' | 'pdf' | 'markdown';

export interface ExportTarget {
  extension: string;
  filterName: string;
  command: 'export_markdown' | 'export_html' | 'export_pdf_file' | 'export_pdf_to_file';
  /** The editor HTML is sent; Markdown copies the note file as last saved instead. */
  sendsContent: boolean;
}

export const exportTargets: Record<ExportFormat, ExportTarget> = {
  html: { extension: 'html', filterName: 'HTML', command: 'export_html', sendsContent: true },
  print: { extension: 'html', filterName: 'HTML', command: 'export_pdf_to_file', sendsContent: true },
  pdf: { extension: 'pdf', filterName: 'PDF', command: 'export_pdf_file', sendsContent: true },
  markdown: { extension: 'md', filterName: 'Markdown', command: 'export_markdown', sendsContent: false },
};

/** Shown as they stand in both languages. */
export const exportFormatLabels: [ExportFormat, string][] = [
  ['html', 'HTML'],
  ['print', 'HTML (for printing to PDF)'],
  ['pdf', 'PDF'],
  ['markdown', 'Markdown'],
];

export const exportHelpKeys: Record<ExportFormat, string> = {
  html: 'exportHtmlHelp',
  print: 'exportPrintHelp',
  pdf: 'exportPdfHelp',
  markdown: 'exportMarkdownHelp',
};

/** The suggested file name: characters file systems refuse become "_"; a blank title is untitled. */
export function exportBaseName(title: string | null | undefined, untitled: string): string {
  const name = (title ?? '').replace(/[<>:"/\\|?*]/g, '_').trim();
  return name === '' ? untitled : name;
}
