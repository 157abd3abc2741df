// The theme select's groups; labels and names are shown as they stand in both languages.
import type { ThemeId } from '../../stores/workspaceSettings';

export const themeGroups: { label: string; themes: [ThemeId, string][] }[] = [
  { label: 'Floral and soft', themes: [['sakura-spring', 'Sakura Spring'], ['rose-garden', 'Rose Garden']] },
  {
    label: 'Fresh and natural',
    themes: [['mint-meadow', 'Mint Meadow'], ['forest-morning', 'Forest Morning'], ['sage-leaf', 'Sage Leaf']],
  },
  {
    label: 'Sky and clouds',
    themes: [['sky-clouds', 'Sky Clouds'], ['cotton-cloud', 'Cotton Cloud'], ['cloudy-sky', 'Cloudy Sky']],
  },
  {
    label: 'Warm and golden',
    themes: [['golden-hour', 'Golden Hour'], ['peach-blush', 'Peach Blush'], ['warm-sand', 'Warm Sand']],
  },
  { label: 'Dreamy', themes: [['lavender-dreams', 'Lavender Dreams'], ['butterfly-meadow', 'Butterfly Meadow']] },
  { label: 'Ocean and water', themes: [['ocean-twilight', 'Ocean Twilight'], ['coral-reef', 'Coral Reef']] },
  { label: 'Winter and cool', themes: [['snow-crystal', 'Snow Crystal']] },
  { label: 'Classic', themes: [['paper-cream', 'Paper Cream']] },
];
