export { assetUrlsToImageRefs, imageRefsToAssetUrls } from './images/imageRefs';
