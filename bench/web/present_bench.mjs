// SPDX-License-Identifier: MIT
// Times one present of the page's screen with each way of drawing it: the
// 2D canvas (the colour table as 256 pixel values, one pass over the screen
// into an ImageData, putImageData) and WebGL (the screen as an 8-bit
// texture, uploaded once, looked up in a 256-entry colour texture by the
// shader, the colour texture uploaded every frame). Each present is waited
// out by reading one pixel back, so the figure is the whole cost of a
// frame's drawing. Run from the build: node build/tests/web/present_bench.mjs
import { pageSession, startRun, waitForShowing, press, waitForEnd } from './support.mjs';

const COUNT = 300;
const session = pageSession();
await session.open();
try {
  for (const [mode, args] of [['640 x 400', '-k'], ['640 x 480', '-k -b']]) {
    const page = await session.page();
    await startRun(page, { sample: 'samples/lake.bmp', args });
    await waitForShowing(page);
    for (const way of ['2d', 'webgl']) {
      const times = [];
      for (let round = 0; round < 5; round++) {
        times.push(await page.evaluate((w, n) => window.tintwave.measurePresent(w, n), way, COUNT));
      }
      const shown = times.includes(null) ? 'not available'
        : times.map((t) => t.toFixed(3)).sort().join(' ') + ' ms';
      console.log(`${mode} ${way.padEnd(5)} present: ${shown}`);
    }
    await press(page, 'x');
    await waitForEnd(page);
    await page.close();
  }
} finally {
  await session.close();
}
