// SPDX-License-Identifier: MIT
// The page's classic scripts (the viewer's module, the screen drawing, the
// GIF decoder), each added to the page once, when a room or a decoder
// first needs it. Its own module, so that what loads scripts for the
// scenes and what decodes their pictures both take it from below.

const scripts = new Map();
export function loadScript(src) {
  if (!scripts.has(src)) {
    const loading = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => { script.remove(); reject(new Error('The page cannot load ' + src + '.')); };
      document.head.append(script);
    });
    scripts.set(src, loading);
    loading.catch(() => scripts.delete(src));
  }
  return scripts.get(src);
}
