// The toolbar's three dropdowns, drawn at document level at a fixed position.
import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { POPUP_ATTRIBUTE, type DropdownState } from '../menus/useMenuState';
import { COLOR_PRESETS, FONT_SIZE_PRESETS } from './presets';

function DropdownFrame({ at, className, header, children }: { at: DropdownState; className: string; header: string; children: ReactNode }) {
  return createPortal(
    <div
      {...{ [POPUP_ATTRIBUTE]: '' }}
      role="dialog"
      aria-label={header}
      className={`toolbar-dropdown ${className}`}
      style={{ position: 'fixed', left: at.left, top: at.top, zIndex: 10000 }}
      // Keep the editor's selection: the saved one is restored on choosing, but focus stays too.
      onMouseDown={(event) => event.preventDefault()}
    >
      <div className="color-dropdown-header">{header}</div>
      {children}
    </div>,
    document.body,
  );
}

export function ColorDropdown({
  at,
  header,
  firstLabel,
  onPick,
}: {
  at: DropdownState;
  header: string;
  firstLabel: string;
  onPick(color: string | null): void;
}) {
  return (
    <DropdownFrame at={at} className="color-dropdown" header={header}>
      <button type="button" className="color-dropdown-item" onClick={() => onPick(null)}>
        <span className="color-preview transparent" />
        <span>{firstLabel}</span>
      </button>
      <div className="color-dropdown-divider" />
      <div className="color-presets-grid">
        {COLOR_PRESETS.map((color) => (
          <button
            key={color}
            type="button"
            className="color-preset-btn"
            title={color}
            aria-label={color}
            style={{ backgroundColor: color }}
            onClick={() => onPick(color)}
          />
        ))}
      </div>
    </DropdownFrame>
  );
}

export function FontSizeDropdown({
  at,
  header,
  defaultLabel,
  current,
  onPick,
}: {
  at: DropdownState;
  header: string;
  defaultLabel: string;
  current: string | null;
  onPick(size: string | null): void;
}) {
  return (
    <DropdownFrame at={at} className="font-size-dropdown" header={header}>
      <button type="button" className="color-dropdown-item" onClick={() => onPick(null)}>
        {defaultLabel}
      </button>
      <div className="color-dropdown-divider" />
      {FONT_SIZE_PRESETS.map(({ label, value }) => (
        <button
          key={value}
          type="button"
          className={value === current ? 'color-dropdown-item selected' : 'color-dropdown-item'}
          style={{ fontSize: value }}
          onClick={() => onPick(value)}
        >
          {label}
        </button>
      ))}
    </DropdownFrame>
  );
}
