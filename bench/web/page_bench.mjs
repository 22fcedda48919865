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
// with its day stopped (STOPPED, its state at 07:00 as a Maker file of one
// palette held all day, as build/bench_play --write-stopped WORLD STOPPED
// writes it), only those, dropped on the page: stopped, with and without
// blend, beside the world from 07:00 at the day's own pace and with a whole
// day in 60 s; in ROUNDS rounds of every row one after the other, so that
// a busy spell of the machine falls on all of them alike.
//
// With `profile` after STOPPED, where those showings spend the main
// thread's time instead: each row's trace events and JavaScript functions.
//
// Run from the build: node build/tests/web/page_bench.mjs [ROUNDS]
//                     node build/tests/web/page_bench.mjs ROUNDS rooms
//                     node build/tests/web/page_bench.mjs ROUNDS WORLD STOPPED [profile]
import fs from 'node:fs';
import os from 'node:os';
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
async function showingShare(session, query, drop = null, rounds = ROUNDS) {
  const shares = [];
  for (let round = 0; round < rounds; round++) {
    const page = await openShowing(session, query, drop);
    shares.push(await busyShare(session, page));
    await page.close();
  }
  return shares;
}

// A new tab showing it, settled.
async function openShowing(session, query, drop) {
  {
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
    return page;
  }
}

// Where the tab's main thread spends its time over one window: a trace of
// the browser (Chromium's tracing, through puppeteer), and on the busiest
// renderer main thread each event's own time (its length less that of the
// events within it) summed by name; and the JavaScript profiler's samples
// of the same thread, summed by function. Each in ms over the window and
// as a share of it.
async function mainThreadProfile(page) {
  const file = path.join(os.tmpdir(), `tintwave-trace-${process.pid}.json`);
  const cdp = await page.createCDPSession();
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await page.tracing.start({ path: file, categories: ['toplevel', 'devtools.timeline', 'v8.execute', 'blink',
                                                      'disabled-by-default-devtools.timeline'] });
  await cdp.send('Profiler.start');
  await pause(WINDOW_MS);
  const { profile } = await cdp.send('Profiler.stop');
  await page.tracing.stop();
  await cdp.detach();
  const events = JSON.parse(fs.readFileSync(file, 'utf8')).traceEvents;
  fs.rmSync(file, { force: true });
  const mains = new Set(events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  const byThread = new Map();
  for (const e of events) {
    const key = `${e.pid}:${e.tid}`;
    if (e.ph !== 'X' || !mains.has(key) || !(e.dur >= 0)) continue;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  const busiest = [...byThread.values()].sort((a, b) => b.length - a.length)[0] || [];
  busiest.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const own = new Map();
  const open = [];
  for (const e of busiest) {
    while (open.length && open[open.length - 1].ts + open[open.length - 1].dur <= e.ts) open.pop();
    if (open.length) own.set(open[open.length - 1].name, (own.get(open[open.length - 1].name) || 0) - e.dur);
    own.set(e.name, (own.get(e.name) || 0) + e.dur);
    open.push(e);
  }
  const functions = new Map();
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  profile.samples.forEach((id, k) => {
    const frame = nodes.get(id).callFrame;
    const name = `${frame.functionName || '(anonymous)'} ${path.basename(frame.url || '')}:${frame.lineNumber + 1}`;
    if (frame.functionName === '(idle)' || frame.functionName === '(program)') return;
    functions.set(name, (functions.get(name) || 0) + profile.timeDeltas[k]);
  });
  const top = (map, count) => [...map.entries()].sort((a, b) => b[1] - a[1]).slice(0, count)
    .map(([name, us]) => `${(us / 1000).toFixed(1)} ms (${percent(us / 1000 / WINDOW_MS)}) ${name}`);
  return { events: top(own, 10), functions: top(functions, 8) };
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
  const [world, stopped, mode] = process.argv.slice(3, 6);
  const day = '--time 07:00 --seed 1';
  const rows = [
    ['day stopped (its state at 07:00, one palette all day)', stopped, ''],
    ['day stopped, blend', stopped, '--blend'],
    ['the day\'s own pace', world, day],
    ['a whole day in 60 s', world, day + ' --day-length 60'],
    ['a whole day in 60 s, blend', world, '--blend ' + day + ' --day-length 60'],
  ];
  // The same world in the player room (the sample of that name), its bar
  // hidden as while a person watches.
  const played = `?play=samples/${path.basename(world)}&args=`;
  const playerRows = [
    ['player room: the day\'s own pace', played + encodeURIComponent(day)],
    ['player room: a whole day in 60 s', played + encodeURIComponent(day + ' --day-length 60')],
    ['player room: the day\'s own pace, blend', played + encodeURIComponent('--blend ' + day)],
  ];
  if (mode === 'profile') {
    try {
      for (const [name, file, args] of rows) {
        const page = await openShowing(session, '?picture=', { file, args });
        const found = await mainThreadProfile(page);
        await page.close();
        console.log(`${name}: the main thread's ${WINDOW_MS / 1000} s\n  by trace event, its own time:\n    ` +
                    found.events.join('\n    ') + '\n  by JavaScript function (profiler samples):\n    ' +
                    found.functions.join('\n    '));
      }
    } finally {
      await session.close();
    }
    process.exit(0);
  }
  console.log(`${path.basename(world)}, dropped; median of ${ROUNDS} windows of ${WINDOW_MS / 1000} s:\n`);
  console.log('| showing | main thread | whole browser |\n|---|---|---|');
  try {
    const shares = [...rows, ...playerRows].map(() => []);
    for (let round = 0; round < ROUNDS; round++) {
      for (const [k, [, file, args]] of rows.entries()) {
        shares[k].push(...await showingShare(session, '?picture=', { file, args }, 1));
      }
      for (const [k, [, query]] of playerRows.entries()) {
        shares[rows.length + k].push(...await showingShare(session, query, null, 1));
      }
    }
    [...rows, ...playerRows].forEach(([name], k) => console.log(`| ${name} | ${shown(shares[k])} |`));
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
