// SPDX-License-Identifier: MIT
// The pace: a once-through showing of 55 frames at the default frame time
// of 100 ms (two timer ticks a frame) takes 109 to 110 ticks, measured in
// the page with performance.now from the first colour-table upload to the
// last.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { makeFixture, pageSession, startRun, tempDir, waitForEnd } from './support.mjs';

const session = pageSession();
before(session.open);
after(session.close);

test('55 frames take 109..110 ticks', async (t) => {
  // Cycle start 200: 55 colours, 55 frames to a whole cycle.
  const picture = makeFixture(path.join(tempDir(), 'pace.bmp'), 200, 0);
  const page = await session.page();
  await startRun(page, { file: picture, args: '-1' });
  await waitForEnd(page);
  const { uploads, ticks } = await page.evaluate(() => ({
    uploads: window.tintwave.run.uploads, ticks: window.tintwave.ticksBetweenUploads() }));
  // The first picture's colours, then one upload a frame.
  assert.equal(uploads, 56);
  t.diagnostic(`${ticks.toFixed(2)} ticks from the first upload to the last`);
  const whole = Math.floor(ticks);
  assert.ok(whole >= 109 && whole <= 110, `${ticks} ticks`);
  await page.close();
});
