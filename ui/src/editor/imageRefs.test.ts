import { describe, expect, it } from 'vitest';
import { assetUrl } from '../host';
import { assetUrlsToImageRefs, imageRefsToAssetUrls } from './imageRefs';

const W = '/home/u/vardik-workspace';

describe('image references', () => {
  it.each([
    ['<img src="images/a b.png" alt="x">', `<img src="${assetUrl(`${W}/images/a b.png`)}" alt="x">`],
    ['<img alt="x" src="IMAGES/a.png">', `<img alt="x" src="${assetUrl(`${W}/IMAGES/a.png`)}">`],
    ['<img src="./images/a.png">', '<img src="./images/a.png">'],
    ['<img src="https://example.org/a.png">', '<img src="https://example.org/a.png">'],
  ])('shows %s through an asset URL', (html, shown) => {
    expect(imageRefsToAssetUrls(html, W)).toBe(shown);
    expect(imageRefsToAssetUrls(html, null)).toBe(html);
  });

  it.each([
    [`<img src="${assetUrl(`${W}/images/a b.png`)}" data-align="left">`, '<img src="images/a b.png" data-align="left">'],
    [`<img src="${assetUrl('/elsewhere/my-images/p.png')}">`, '<img src="images/p.png">'],
    [`<img src="${assetUrl('/tmp/p.png')}">`, '<img src="/tmp/p.png">'],
    ['<img src="http://asset.localhost/%2Fw%2Fimages%2Fq.png">', '<img src="images/q.png">'],
    ['<img src="images/a.png">', '<img src="images/a.png">'],
  ])('saves %s as a reference', (html, saved) => {
    expect(assetUrlsToImageRefs(html)).toBe(saved);
  });

  it('round-trips a workspace image', () => {
    const html = '<p>x</p><img src="images/a.png" data-width-percent="50">';
    expect(assetUrlsToImageRefs(imageRefsToAssetUrls(html, `${W}/`))).toBe(html);
  });
});
