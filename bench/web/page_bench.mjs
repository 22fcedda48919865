// SPDX-License-Identifier: MIT
// What a showing costs the page's main thread, in headless Chromium: the
// share of the wall time the renderer's main thread spends in tasks
// (Chrome DevTools protocol, Performance.getMetrics: the TaskDuration delta
// over a window of WINDOW_MS, after the showing has run for SETTLE_MS),
// the median of ROUNDS windows, each in a fresh tab; and beside it the
// processor time of the whole browser (every process, SystemInfo.
// getProcessInfo) over the same window, which also counts the scene
// worker, the compositor and the GPU process. Then: the same figures for a
// tab that does nothing (or only a timer, or a timer and a one-pixel canvas
// change, at the lake's pace and every display frame), which is what the
// browser itself takes for a wake and for a changed frame; the time of one
// present of the lake's palette step with each way of drawing, waited out by
// reading a pixel back; the share of the lake's showing with each way; and
// the time of one yield of the program to the browser and back (an Asyncify
// unwind and rewind, a turn of the event loop and a frame of -f -f -f).
//
// The rooms (also alone, with `rooms`): the same shares for scenes in the
// player room and for the gallery at rest and with a card pointed at; how
// long a first visit takes to show the gallery (from the start of the
// navigation until every still is decoded, each in a fresh tab); and the
// bytes the page transfers: for a first visit, for a scene in the player
// on top of it, and all of the page's files.
//
// With a scene that follows the time of day (WORLD) and the same scene
// with its day stopped (STOPPED, a plain JSON scene of its state at 07:00,
// as build/bench_play --write-stopped WORLD STOPPED writes it), only
// those, dropped on the page: stopped, with and without blend, beside the
// world from 07:00 at the day's own pace and with a whole day in 60 s.
//
// Run from the build: node build/tests/web/page_bench.mjs [ROUNDS]
//                     node build/tests/web/page_bench.mjs ROUNDS rooms
//                     node build/tests/web/page_bench.mjs ROUNDS WORLD STOPPED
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

// The main thread's busy share of a tab over one window, and the whole
// browser's processor share over the same window.
async function busyShare(session, page) {
  const cdp = await page.createCDPSession();
  const browser = await session.chromium.browser.target().createCDPSession();
  const processTime = async () => (await browser.send('SystemInfo.getProcessInfo')).processInfo
    .reduce((sum, p) => sum + p.cpuTime, 0);
  await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
  const before = await cdp.send('Performance.getMetrics');
  const processBefore = await processTime();
  await pause(WINDOW_MS);
  const after = await cdp.send('Performance.getMetrics');
  const processAfter = await processTime();
  await cdp.detach();
  await browser.detach();
  const wall = metric(after, 'Timestamp') - metric(before, 'Timestamp');
  return { main: (metric(after, 'TaskDuration') - metric(before, 'TaskDuration')) / wall,
           whole: (processAfter - processBefore) / wall };
}

// The gallery shown: every still decoded. The time since the start of the
// navigation then, in ms.
function galleryShown(page) {
  return page.evaluate(async () => {
    while (document.querySelectorAll('#gallery-grid img').length === 0) {
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    await Promise.all(Array.from(document.querySelectorAll('#gallery-grid img'), (image) => image.decode()));
    return performance.now();
  });
}

// A showing (a viewer run or a scene) from its address; '' is the gallery,
// '?hover' the gallery with the harbour's card pointed at.
async function showingShare(session, query, drop = null) {
  const shares = [];
  for (let round = 0; round < ROUNDS; round++) {
    const page = await session.page(query === '?hover' ? '' : query);
    if (drop) {
      await page.$eval('#args', (field, text) => { field.value = text; }, drop.args);
      await page.evaluate((name, text) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], name));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, path.basename(drop.file), fs.readFileSync(drop.file).toString('base64'));
      await page.waitForFunction(() => window.tintwave.scene.opened && window.tintwave.scene.ok);
    } else if (query.includes('scene=')) {
      await page.waitForFunction(() => window.tintwave.scene.opened && window.tintwave.scene.ok);
    } else if (query.includes('play=')) {
      await page.waitForFunction(() => window.tintwave.player && window.tintwave.player.ok);
      // The bar hidden, as it is while a person watches.
      await page.waitForFunction(() => document.getElementById('player-room').classList.contains('idle'));
    } else if (query === '' || query === '?hover') {
      await galleryShown(page);
      if (query === '?hover') {
        await page.hover('a.card[href$="harbour.lbm"] img');
        await page.waitForFunction(() => {
          const canvas = document.querySelector('#gallery-grid canvas');
          return canvas && !canvas.hidden;
        });
      }
    } else {
      await waitForShowing(page);
    }
    await pause(SETTLE_MS);
    shares.push(await busyShare(session, page));
    await page.close();
  }
  return shares;
}

// A blank tab with a canvas shown as the page shows its screen: doing
// nothing (period null), or every period ms (0: every display frame) waking
// and, with draws, changing one pixel of the canvas.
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
        if (period === 0) requestAnimationFrame(tick); else setTimeout(tick, period);
      };
      if (period !== null) tick();
    }, period, draws);
    await pause(SETTLE_MS);
    shares.push(await busyShare(session, page));
    await page.close();
  }
  return shares;
}

const each = (shares, key) => `${percent(median(shares.map((v) => v[key])))} ` +
  `(${shares.map((v) => percent(v[key])).join(', ')})`;
const shown = (shares) => `${each(shares, 'main')} | ${each(shares, 'whole')}`;

// The rooms: the player's scenes and the gallery, the first visit's time
// and the page's bytes.
async function rooms(session) {
  const rows = [
    ['player: lake.bmp as a scene', '≤ 0.5 %', '?play=samples/lake.bmp'],
    ['player: harbour.lbm, no blend', '≤ 2 %', '?play=samples/harbour.lbm'],
    ['player: harbour.lbm, blend (60 Hz)', '≤ 6 %', '?play=samples/harbour.lbm&args=--blend'],
    ['player: valley.json at the day\'s own pace', '≤ 2 %', '?play=samples/valley.json'],
    ['gallery at rest', '≈ 0 %', ''],
    ['gallery, the harbour\'s card pointed at', '', '?hover'],
  ];
  console.log(`\nThe rooms, median of ${ROUNDS} windows of ${WINDOW_MS / 1000} s (each window in brackets):\n`);
  console.log('| showing | goal | main thread | whole browser |\n|---|---|---|---|');
  for (const [name, goal, query] of rows) {
    console.log(`| ${name} | ${goal} | ${shown(await showingShare(session, query))} |`);
  }

  // A first visit: the gallery shown, and the bytes it transferred; then a
  // scene opened from it in the player.
  const times = [];
  let visit = null;
  for (let round = 0; round < Math.max(ROUNDS, 5); round++) {
    const page = await session.chromium.browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    const bytes = { first: 0, player: 0 };
    let phase = 'first';
    page.on('response', async (response) => {
      const length = Number(response.headers()['content-length'] || (await response.buffer().catch(() => '')).length);
      bytes[phase] += length;
    });
    // Every first visit a new one: nothing cached.
    await page.setCacheEnabled(false);
    await page.goto(session.server.url + 'index.html');
    times.push(await galleryShown(page));
    await pause(300);
    phase = 'player';
    await page.click('a.card[href$="harbour.lbm"]');
    await page.waitForFunction(() => window.tintwave.player && window.tintwave.player.ok);
    await pause(300);
    visit = bytes;
    await page.close();
  }
  const all = fs.readdirSync(WEB_DIR, { recursive: true })
    .map((name) => path.join(WEB_DIR, name)).filter((file) => fs.statSync(file).isFile())
    .reduce((sum, file) => sum + fs.statSync(file).size, 0);
  console.log(`\nA first visit shows the gallery (every still decoded) ${median(times).toFixed(0)} ms after the ` +
              `start of the navigation (median of ${times.length}: ${times.map((t) => t.toFixed(0)).join(', ')} ms).`);
  console.log(`Bytes: a first visit ${visit.first}; opening harbour.lbm in the player ${visit.player} more; ` +
              `all of the page's files ${all}.`);
}

const session = pageSession();
await session.open();
if (process.argv[3] === 'rooms') {
  try {
    await rooms(session);
  } finally {
    await session.close();
  }
  process.exit(0);
}
if (process.argv.length > 4) {
  const [world, stopped] = process.argv.slice(3, 5);
  const day = '--time 07:00 --seed 1';
  const rows = [
    ['day stopped (its state at 07:00 as a plain scene)', stopped, ''],
    ['day stopped, blend', stopped, '--blend'],
    ['the day\'s own pace', world, day],
    ['a whole day in 60 s', world, day + ' --day-length 60'],
    ['a whole day in 60 s, blend', world, '--blend ' + day + ' --day-length 60'],
  ];
  console.log(`${path.basename(world)}, dropped; median of ${ROUNDS} windows of ${WINDOW_MS / 1000} s:\n`);
  console.log('| showing | main thread | whole browser |\n|---|---|---|');
  try {
    for (const [name, file, args] of rows) {
      console.log(`| ${name} | ${shown(await showingShare(session, '?picture=', { file, args }))} |`);
    }
  } finally {
    await session.close();
  }
  process.exit(0);
}
try {
  const lake = '?picture=samples/lake.bmp';
  const harbour = '?scene=samples/harbour.lbm';
  const rows = [
    ['lake, default pace', '≤ 0.5 %', lake],
    ['lake, step mode waiting for a key', '≤ 0.05 %', lake + '&args=-k'],
    ['lake, -s', '≤ 0.2 %', lake + '&args=-s'],
    ['harbour.lbm (640 × 480, 16 ranges), no blend', '≤ 2 %', harbour],
    ['harbour.lbm, blend (60 Hz)', '≤ 6 %', harbour + '&args=--blend'],
  ];
  console.log(`Median of ${ROUNDS} windows of ${WINDOW_MS / 1000} s (each window in brackets):\n`);
  console.log('| showing | goal | main thread | whole browser |\n|---|---|---|---|');
  for (const [name, goal, query] of rows) {
    console.log(`| ${name} | ${goal} | ${shown(await showingShare(session, query))} |`);
  }

  console.log('\nThe browser alone, a blank tab:\n');
  console.log('| tab | main thread | whole browser |\n|---|---|---|');
  console.log(`| doing nothing | ${shown(await floorShare(session, null, false))} |`);
  console.log(`| a timer every ${LAKE_FRAME_MS.toFixed(0)} ms | ${shown(await floorShare(session, LAKE_FRAME_MS, false))} |`);
  console.log(`| the timer and a one-pixel canvas change | ${shown(await floorShare(session, LAKE_FRAME_MS, true))} |`);
  console.log(`| a one-pixel canvas change every display frame | ${shown(await floorShare(session, 0, true))} |`);

  // The lake's cycled colours start at the entry its byte 50 names.
  const cycleStart = fs.readFileSync(path.join(WEB_DIR, 'samples', 'lake.bmp'))[50];
  console.log('\nWays of drawing, the lake\'s palette step:\n');
  console.log('| way | one present (5 rounds of 300) | lake, default pace: main thread | whole browser |\n' +
              '|---|---|---|---|');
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
    const share = times.includes(null) ? ' | ' : shown(await showingShare(session, `${lake}&renderer=${way}`));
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
  await rooms(session);
} finally {
  await session.close();
}
