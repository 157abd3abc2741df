import { describe, expect, it } from 'vitest';
import { assetUrl } from '../../host';
import { assetUrlsToImageRefs, imageRefsToAssetUrls } from './imageRefs';

const W = '/home/u/vardik-workspace';
const shown = assetUrl;
const PNG = 'data:image/png;base64,iVBORw0KGgo=';

describe('display conversion', () => {
  it.each([
    ['workspace image', '<img src="images/a b.png" alt="x">', `<img src="${shown(`${W}/images/a b.png`)}" alt="x">`],
    ['any letter case', '<img alt="x" src="IMAGES/a.png">', `<img alt="x" src="${shown(`${W}/IMAGES/a.png`)}">`],
    ['absolute path', '<img src="/srv/pics/p.png">', `<img src="${shown('/srv/pics/p.png')}">`],
    ['quote in the alt', '<img alt="a > b" src="images/a.png">', `<img alt="a > b" src="${shown(`${W}/images/a.png`)}">`],
    ['escaped name', '<img src="images/a&amp;b.png">', `<img src="${shown(`${W}/images/a&b.png`)}">`],
    ['single quotes', "<img src='images/a.png'>", `<img src="${shown(`${W}/images/a.png`)}">`],
    ['"./" prefix', '<img src="./images/a.png">', '<img src="./images/a.png">'],
    ['other folder', '<img src="pics/a.png">', '<img src="pics/a.png">'],
    ['remote', '<img src="https://example.org/a.png">', '<img src="https://example.org/a.png">'],
    ['protocol-relative', '<img src="//example.org/a.png">', '<img src="//example.org/a.png">'],
    ['data URL', `<img src="${PNG}">`, `<img src="${PNG}">`],
    ['not an img', '<p>images/a.png</p><source src="images/a.png">', '<p>images/a.png</p><source src="images/a.png">'],
  ])('%s', (_name, html, expected) => {
    expect(imageRefsToAssetUrls(html, W)).toBe(expected);
    expect(imageRefsToAssetUrls(html, null)).toBe(html);
  });
});

describe('save conversion', () => {
  it.each([
    ['workspace image', `<img src="${assetUrl(`${W}/images/a b.png`)}" data-align="left">`, '<img src="images/a b.png" data-align="left">'],
    ['workspace with a doubled slash', `<img src="${assetUrl(`${W}//images/a.png`)}">`, '<img src="images/a.png">'],
    ['folder merely ending in images', `<img src="${assetUrl(`${W}/my-images/p.png`)}">`, `<img src="${W}/my-images/p.png">`],
    ['images folder of another place', `<img src="${assetUrl('/elsewhere/images/p.png')}">`, '<img src="/elsewhere/images/p.png">'],
    ['sub-folder of images', `<img src="${assetUrl(`${W}/images/sub/p.png`)}">`, `<img src="${W}/images/sub/p.png">`],
    ['other folder', `<img src="${assetUrl('/tmp/p.png')}">`, '<img src="/tmp/p.png">'],
    ['http host form', `<img src="http://asset.localhost/${encodeURIComponent(`${W}/images/q.png`)}">`, '<img src="images/q.png">'],
    ['https host form', `<img src="HTTPS://asset.localhost/${encodeURIComponent('/tmp/q.png')}">`, '<img src="/tmp/q.png">'],
    ['a quote in the name', `<img src="${assetUrl('/tmp/a"b&c.png')}">`, '<img src="/tmp/a&quot;b&amp;c.png">'],
    ['bad encoding', '<img src="asset://localhost/%E0%A4%A">', '<img src="asset://localhost/%E0%A4%A">'],
    ['reference', '<img src="images/a.png">', '<img src="images/a.png">'],
    ['data URL', `<img src="${PNG}">`, `<img src="${PNG}">`],
  ])('%s', (_name, html, expected) => {
    expect(assetUrlsToImageRefs(html, W)).toBe(expected);
  });

  it('round-trips workspace images and outside files alike', () => {
    const html = '<p>x</p><img src="images/a&amp;b.png" data-width-percent="50"><img src="/srv/p.png">';
    expect(assetUrlsToImageRefs(imageRefsToAssetUrls(html, `${W}/`), `${W}/`)).toBe(html);
  });
});
