// Records the native side answers, in its field names.

export interface NoteFile {
  path: string;
  name: string;
  is_dir: boolean;
  children: NoteFile[];
}

export interface NoteMetadata {
  id: string;
  title: string;
  file_path: string;
  platform?: string | null;
  category?: string | null;
  tags: string[];
  risk_level?: string | null;
  verified: boolean;
  favorite: boolean;
  created: string;
  updated: string;
}

export interface TagInfo {
  name: string;
  count: number;
}

export interface BackupInfo {
  name: string;
  path: string;
  size: number;
  modified: string;
}
