// SPDX-License-Identifier: MIT
// What a showing costs the page's main thread, in headless Chromium: the
// share of the wall time the renderer's main thread spends in tasks
// (Chrome DevTools protocol, Performance.getMetrics: the TaskDuration delta
// over a window of WINDOW_MS, after the showing has run for SETTLE_MS),
// the median of ROUNDS windows, each in a fresh tab. Beside it: the same
// share for a tab that does nothing but a timer at the lake's pace, and a
// timer with a one-pixel canvas change (what the browser itself takes for
// a wake and for a changed frame); the time of one present of the lake's
// palette step with each way of drawing, waited out by reading a pixel
// back; the share of the lake's showing with each way; and the time of one
// yield of the program to the browser and back (an Asyncify unwind and
// rewind, a turn of the event loop and a frame of -f -f -f).
//
// Run from the build: node build/tests/web/page_bench.mjs [ROUNDS]
import fs from 'node:fs';
import path from 'node:path';
import { WEB_DIR, pageSession, waitForShowing } from './support.mjs';

const ROUNDS = Number(process.argv[2] || 3);
const SETTLE_MS = 2000;
const WINDOW_MS = 10000;
// Two timer ticks: the lake's default frame.
const LAKE_FRAME_MS = 2 * 65536 / 1193182 * 1000;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const metric = (m, name) => m.metrics.find((x) => x.name === name).value;
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const percent = (v) => (100 * v).toFixed(v < 0.01 ? 3 : 2) + ' %';

// The main thread's busy share of a tab over one window.
async function busyShare(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
  const before = await cdp.send('Performance.getMetrics');
  await pause(WINDOW_MS);
  const after = await cdp.send('Performance.getMetrics');
  await cdp.detach();
  return (metric(after, 'TaskDuration') - metric(before, 'TaskDuration')) /
         (metric(after, 'Timestamp') - metric(before, 'Timestamp'));
}

async function showingShare(session, query) {
  const shares = [];
  for (let round = 0; round < ROUNDS; round++) {
    const page = await session.page(query);
    await waitForShowing(page);
    await pause(SETTLE_MS);
    shares.push(await busyShare(page));
    await page.close();
  }
  return shares;
}

// A blank tab with a canvas shown as the page shows its screen, running
// body every period ms.
async function floorShare(session, period, draws) {
  const shares = [];
  for (let round = 0; round < ROUNDS; round++) {
    const page = await session.chromium.browser.newPage();
    await page.goto('about:blank');
    await page.evaluate((period, draws) => {
      const canvas = document.createElement('canvas');
      canvas.width = 640;
      canvas.height = 400;
      canvas.style.cssText = 'width: 960px; height: 720px; image-rendering: pixelated';
      document.body.append(canvas);
      const context = canvas.getContext('2d', { alpha: false });
      const image = context.createImageData(1, 1);
      let n = 0;
      const tick = () => {
        if (draws) {
          image.data.set([n & 255, 0, 0, 255]);
          context.putImageData(image, 100, 100);
        }
        n++;
        setTimeout(tick, period);
      };
      tick();
    }, period, draws);
    await pause(SETTLE_MS);
    shares.push(await busyShare(page));
    await page.close();
  }
  return shares;
}

const shown = (shares) => `${percent(median(shares))} (${shares.map(percent).join(', ')})`;

const session = pageSession();
await session.open();
try {
  const lake = '?picture=samples/lake.bmp';
  const rows = [
    ['lake, default pace', '≤ 0.5 %', lake],
    ['lake, step mode waiting for a key', '≤ 0.05 %', lake + '&args=-k'],
    ['lake, -s', '≤ 0.2 %', lake + '&args=-s'],
  ];
  console.log(`Main-thread busy share, median of ${ROUNDS} windows of ${WINDOW_MS / 1000} s (each window):\n`);
  console.log('| showing | goal | figure |\n|---|---|---|');
  for (const [name, goal, query] of rows) {
    console.log(`| ${name} | ${goal} | ${shown(await showingShare(session, query))} |`);
  }

  console.log('\nThe browser alone, a blank tab at the lake\'s pace:\n');
  console.log('| tab | share |\n|---|---|');
  console.log(`| a timer every ${LAKE_FRAME_MS.toFixed(0)} ms | ${shown(await floorShare(session, LAKE_FRAME_MS, false))} |`);
  console.log(`| the timer and a one-pixel canvas change | ${shown(await floorShare(session, LAKE_FRAME_MS, true))} |`);

  // The lake's cycled colours start at the entry its byte 50 names.
  const cycleStart = fs.readFileSync(path.join(WEB_DIR, 'samples', 'lake.bmp'))[50];
  console.log('\nWays of drawing, the lake\'s palette step:\n');
  console.log('| way | one present (5 rounds of 300) | lake, default pace, main thread |\n|---|---|---|');
  for (const way of ['2d', 'full', 'webgl']) {
    const page = await session.page(lake + '&args=-k');
    await waitForShowing(page);
    const times = [];
    for (let round = 0; round < 5; round++) {
      times.push(await page.evaluate((w, start) => window.tintwave.measurePresent(w, 300, start), way, cycleStart));
    }
    await page.close();
    const present = times.includes(null) ? 'not available'
      : `${Math.min(...times).toFixed(3)}–${Math.max(...times).toFixed(3)} ms`;
    const share = times.includes(null) ? '' : shown(await showingShare(session, `${lake}&renderer=${way}`));
    console.log(`| ${way} | ${present} | ${share} |`);
  }

  // A yield at -f -f -f: the program gives the browser a turn of its event
  // loop (a message through a channel) every frame; set against a page
  // script doing nothing but such turns.
  const page = await session.page('?picture=samples/lake.bmp&args=-f%20-f%20-f');
  await waitForShowing(page);
  const yields = await page.evaluate(async () => {
    const run = window.tintwave.run;
    const wakes = run.wakes;
    const started = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const program = (performance.now() - started) * 1000 / (run.wakes - wakes);
    window.tintwave.stop();
    const channel = new MessageChannel();
    let turns = 0;
    const from = performance.now();
    await new Promise((resolve) => {
      channel.port1.onmessage = () => {
        turns++;
        if (performance.now() - from < 3000) channel.port2.postMessage(0); else resolve();
      };
      channel.port2.postMessage(0);
    });
    return { program, turn: (performance.now() - from) * 1000 / turns };
  });
  await page.close();
  console.log(`\nOne frame of -f -f -f, its yield included: ${yields.program.toFixed(1)} µs;` +
              ` a bare turn of the event loop: ${yields.turn.toFixed(1)} µs`);
} finally {
  await session.close();
}
