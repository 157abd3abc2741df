// The formatting toolbar: one row of buttons acting on the selection, three of them opening
// dropdowns that remember the selection they were opened on.
import type { ChainedCommands, Editor } from '@tiptap/core';
import {
  ALargeSmall,
  Bold,
  CodeXml,
  Heading1,
  Heading2,
  Heading3,
  Heading4,
  Highlighter,
  ImagePlus,
  Italic,
  List,
  ListChecks,
  ListOrdered,
  Minus,
  Quote,
  Strikethrough,
  type LucideIcon,
} from 'lucide-react';
import type { ReactNode } from 'react';
import { useLanguage } from '../../i18n/useLanguage';
import { POPUP_ATTRIBUTE, type DropdownName, type MenuState } from '../menus/useMenuState';
import { ColorDropdown, FontSizeDropdown } from './Dropdowns';

const ICON_SIZE = 16;

interface ToolbarProps {
  editor: Editor | null;
  menus: MenuState;
  /** No editor yet, or a note that is shown read-only. */
  disabled: boolean;
  /** Inserting an image from a file; the button is off while there is none. */
  onInsertImage?: () => void;
}

export function EditorToolbar({ editor, menus, disabled, onInsertImage }: ToolbarProps) {
  const { t } = useLanguage();
  const off = disabled || !editor;

  const run = (command: (chain: ChainedCommands) => ChainedCommands) => () => {
    if (!editor || disabled) return;
    command(editor.chain().focus()).run();
  };

  const toggleDropdown = (name: DropdownName) => (event: React.MouseEvent<HTMLButtonElement>) => {
    if (!editor || disabled) return;
    if (menus.dropdown?.name === name) {
      menus.closeDropdown();
      return;
    }
    const rect = event.currentTarget.getBoundingClientRect();
    const { from, to } = editor.state.selection;
    menus.openDropdown({ name, left: rect.left, top: rect.bottom + 4 }, { from, to });
  };

  const choose = (apply: (chain: ChainedCommands) => ChainedCommands) => {
    if (!editor) return;
    const saved = menus.dropdownSelection.current;
    let chain = editor.chain().focus();
    if (saved) chain = chain.setTextSelection(saved);
    apply(chain).run();
    menus.closeDropdown();
  };

  const chooseFontSize = (size: string | null) => {
    if (!editor?.schema.marks.fontSize) {
      console.error('[FontSize] fontSize mark not found in schema!');
      menus.closeDropdown();
      return;
    }
    choose((chain) => (size ? chain.setFontSize(size) : chain.unsetFontSize()));
  };

  const button = (title: string, Icon: LucideIcon, onClick: () => void, label?: string) => (
    <button
      type="button"
      className="toolbar-btn"
      title={title}
      aria-label={label ?? title}
      disabled={off}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onClick}
    >
      <Icon size={ICON_SIZE} />
    </button>
  );

  const dropdownButton = (name: DropdownName, title: string, extraClass: string, glyph: ReactNode, ariaLabel?: string) => (
    <div className="toolbar-dropdown-container" {...{ [POPUP_ATTRIBUTE]: '' }}>
      <button
        type="button"
        className={`toolbar-btn ${extraClass}${menus.dropdown?.name === name ? ' active' : ''}`}
        title={title}
        aria-label={ariaLabel}
        aria-expanded={menus.dropdown?.name === name}
        disabled={off}
        onMouseDown={(event) => event.preventDefault()}
        onClick={toggleDropdown(name)}
      >
        {glyph}
      </button>
    </div>
  );

  const dropdown = menus.dropdown;
  return (
    <div className="editor-toolbar" role="toolbar">
      {button(`${t('bold')} (Ctrl+B)`, Bold, run((c) => c.toggleBold()))}
      {button(`${t('italic')} (Ctrl+I)`, Italic, run((c) => c.toggleItalic()))}
      {button(t('strikethrough'), Strikethrough, run((c) => c.toggleStrike()))}
      {dropdownButton(
        'textColor',
        t('textColor'),
        'toolbar-color-btn',
        <span className="toolbar-color-icon toolbar-color-icon-text">
          A<span className="toolbar-color-icon-bar" />
        </span>,
        t('textColor'),
      )}
      {dropdownButton(
        'highlight',
        t('backgroundColor'),
        'toolbar-color-btn',
        <span className="toolbar-color-icon toolbar-color-icon-highlight">
          <Highlighter size={ICON_SIZE} />
          <span className="toolbar-color-icon-chip" />
        </span>,
        t('backgroundColor'),
      )}
      {dropdownButton('fontSize', t('fontSize'), 'toolbar-font-size-btn', <ALargeSmall size={ICON_SIZE} />, t('fontSize'))}
      <div className="toolbar-divider" />
      {button(t('heading1'), Heading1, run((c) => c.toggleHeading({ level: 1 })))}
      {button(t('heading2'), Heading2, run((c) => c.toggleHeading({ level: 2 })))}
      {button(t('heading3'), Heading3, run((c) => c.toggleHeading({ level: 3 })))}
      {button(t('heading4'), Heading4, run((c) => c.toggleHeading({ level: 4 })))}
      <div className="toolbar-divider" />
      {button(t('bulletList'), List, run((c) => c.toggleBulletList()))}
      {button(t('numberedList'), ListOrdered, run((c) => c.toggleOrderedList()))}
      {button(t('taskList'), ListChecks, run((c) => c.toggleTaskList()))}
      <div className="toolbar-divider" />
      {button(t('quote'), Quote, run((c) => c.toggleBlockquote()))}
      {button(t('codeBlock'), CodeXml, run((c) => c.toggleCodeBlock()))}
      {button(t('horizontalRule'), Minus, run((c) => c.setHorizontalRule()))}
      <div className="toolbar-divider" />
      <button
        type="button"
        className="toolbar-btn"
        title={t('insertImage')}
        aria-label={t('insertImage')}
        disabled={off || !onInsertImage}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => onInsertImage?.()}
      >
        <ImagePlus size={ICON_SIZE} />
      </button>

      {dropdown?.name === 'textColor' && (
        <ColorDropdown
          at={dropdown}
          header={t('textColor')}
          firstLabel={t('default')}
          onPick={(color) => choose((c) => (color ? c.setColor(color) : c.unsetColor()))}
        />
      )}
      {dropdown?.name === 'highlight' && (
        <ColorDropdown
          at={dropdown}
          header={t('backgroundColor')}
          firstLabel={t('noHighlight')}
          onPick={(color) => choose((c) => (color ? c.setHighlight({ color }) : c.unsetHighlight()))}
        />
      )}
      {dropdown?.name === 'fontSize' && (
        <FontSizeDropdown
          at={dropdown}
          header={t('fontSize')}
          defaultLabel={t('default')}
          current={editor?.getAttributes('fontSize').fontSize ?? null}
          onPick={chooseFontSize}
        />
      )}
    </div>
  );
}
