export const COLOR_PRESETS = [
  '#000000', '#ffffff', '#ff0000', '#00ff00', '#0000ff', '#ffff00', '#ff00ff', '#00ffff', '#9d8cf5', '#f5a623',
  '#808080', '#c0c0c0', '#800000', '#008000', '#000080', '#808000', '#800080', '#008080', '#ffa500', '#a52a2a',
] as const;

export const FONT_SIZE_PRESETS = [13, 14, 16, 18, 20, 22, 24, 26, 28, 30].map((n) => ({ label: String(n), value: `${n}px` }));
