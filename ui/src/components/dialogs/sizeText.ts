// Byte counts as the dialogs show them.

const IMAGE_UNITS = ['B', 'KB', 'MB', 'GB'];

/** Image sizes: 1024-based units up to GB, one decimal at most ("1.5 KB", "1 MB", "500 B"). */
export function imageSizeText(bytes: number): string {
  if (bytes === 0) return '0 B';
  // Whole-number comparisons: a logarithm would put 1048576 just under 2.
  let unit = 0;
  while (unit < IMAGE_UNITS.length - 1 && bytes >= 1024 ** (unit + 1)) unit += 1;
  const rounded = Math.round((bytes / 1024 ** unit) * 10) / 10;
  return `${rounded} ${IMAGE_UNITS[unit]}`;
}

/** Backup sizes: bytes, then KB and MB with exactly one decimal ("1.0 KB", "3072.0 MB"). */
export function backupSizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}
