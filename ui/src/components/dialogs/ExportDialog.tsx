// Writes the open note as HTML, printable HTML, PDF or a copy of its Markdown file.
import { useState } from 'react';
import { invokeCommand, saveDialog } from '../../host';
import { useLanguage } from '../../i18n/useLanguage';
import { useNoteStore } from '../../stores/noteStore';
import { useUiStore } from '../../stores/uiStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { DialogFrame } from '../DialogFrame';
import { sanitizeExportHtml } from './exportHtml';
import { exportBaseName, exportFormatLabels, exportHelpKeys, exportTargets, type ExportFormat } from './exportFormats';

interface ExportResult {
  success: boolean;
  text: string;
}

export default function ExportDialog() {
  const { t } = useLanguage();
  const closeDialog = useUiStore((s) => s.closeDialog);
  const hasNote = useNoteStore((s) => s.currentNote !== null);
  const [format, setFormat] = useState<ExportFormat>('html');
  const [exporting, setExporting] = useState(false);
  const [result, setResult] = useState<ExportResult | null>(null);

  const close = () => {
    setResult(null);
    closeDialog();
  };

  const runExport = async () => {
    const { workspacePath } = useWorkspaceStore.getState();
    const note = useNoteStore.getState().currentNote;
    if (!workspacePath || !note) {
      setResult({ success: false, text: t('noNoteSelected') });
      return;
    }
    setExporting(true);
    setResult(null);
    const target = exportTargets[format];
    try {
      const exportPath = await saveDialog({
        defaultPath: `${exportBaseName(note.title, t('untitled'))}.${target.extension}`,
        filters: [{ name: target.filterName, extensions: [target.extension] }],
      });
      if (!exportPath) return;
      if (target.sendsContent) {
        // The editor HTML as it stands, unsaved edits included.
        const content = sanitizeExportHtml(useNoteStore.getState().takeContent());
        await invokeCommand(target.command, { content, workspacePath, exportPath });
      } else {
        await invokeCommand(target.command, { workspacePath, filePath: note.file_path, exportPath });
      }
      setResult({ success: true, text: t('exportedTo', { path: exportPath }) });
    } catch (error) {
      if (format === 'pdf') console.error('[ExportDialog] export_pdf_file error:', error);
      else console.error('Export failed:', error);
      setResult({ success: false, text: t('exportFailed', { error: String(error) }) });
    } finally {
      setExporting(false);
    }
  };

  return (
    <DialogFrame
      className="export-dialog"
      title={t('exportNote')}
      titleId="export-dialog-title"
      onClose={close}
      footer={
        <>
          <button type="button" className="btn btn-secondary" onClick={close}>
            {t('cancel')}
          </button>
          <button
            type="button"
            className="btn btn-primary"
            disabled={exporting || !hasNote}
            onClick={() => void runExport()}
          >
            {exporting ? t('exporting') : t('export')}
          </button>
        </>
      }
    >
      <div className="form-group">
        <label className="form-label" htmlFor="export-format">
          {t('format')}
        </label>
        <select
          id="export-format"
          className="form-select"
          value={format}
          onChange={(e) => setFormat(e.target.value as ExportFormat)}
        >
          {exportFormatLabels.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
        <p className="form-help">{t(exportHelpKeys[format])}</p>
      </div>
      {result !== null && (
        <p className={result.success ? 'dialog-message success' : 'dialog-message error'} role="status">
          {result.text}
        </p>
      )}
    </DialogFrame>
  );
}
