// SPDX-License-Identifier: MIT
// The page keeps its thread: at -f -f -f (a frame time of 0) the showing
// runs and a page script still runs at least 30 times a second. A link
// starts the showing; Stop and leaving the page end it through its normal
// end.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { pageSession, waitForEnd, waitForShowing } from './support.mjs';

const session = pageSession();
before(session.open);
after(session.close);

test('no freeze at frame time 0', async (t) => {
  const page = await session.page('?picture=samples/plasma.bmp&args=-f%20-f%20-f');
  await waitForShowing(page);
  const seen = await page.evaluate(async () => {
    let ticks = 0;
    const timer = setInterval(() => { ticks++; }, 10);
    const uploadsBefore = window.tintwave.run.uploads;
    const started = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 2000));
    clearInterval(timer);
    const seconds = (performance.now() - started) / 1000;
    return { perSecond: ticks / seconds, frames: window.tintwave.run.uploads - uploadsBefore,
             drawn: window.tintwave.run.presents };
  });
  t.diagnostic(`page script ${seen.perSecond.toFixed(0)} times a second, ${seen.frames} frames, ${seen.drawn} presents`);
  assert.ok(seen.perSecond >= 30, `page script ran ${seen.perSecond} times a second`);
  assert.ok(seen.frames > 100, `${seen.frames} frames in 2 s`);
  assert.ok(seen.drawn > 1, `${seen.drawn} presents`);
  await page.click('#stop');
  const end = await waitForEnd(page);
  assert.equal(end.status, 0);
  assert.equal(await page.evaluate(() => window.tintwave.run.showing), null);
  await page.close();
});

test('leaving the page ends the showing before the page is gone', async () => {
  const page = await session.page('?picture=samples/lake.bmp&args=-k');
  await waitForShowing(page);
  // The end runs within the page's own pagehide handler.
  const ended = await page.evaluate(() => {
    window.dispatchEvent(new PageTransitionEvent('pagehide'));
    return { done: window.tintwave.run.done, showing: window.tintwave.run.showing,
             status: window.tintwave.run.status };
  });
  assert.deepEqual(ended, { done: true, showing: null, status: 0 });
  await page.close();
});
