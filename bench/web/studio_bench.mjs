// SPDX-License-Identifier: MIT
// What the studio costs, in headless Chromium:
// - a playing preview against the player room on the same scene: the share
//   of the wall time the renderer's main thread spends in tasks over a
//   window of WINDOW_MS after SETTLE_MS (Performance.getMetrics'
//   TaskDuration), and the whole browser's processor time beside it
//   (SystemInfo.getProcessInfo), each window in a fresh tab, the median of
//   ROUNDS;
// - an edit on screen: from the input (the browser's InputLatency::KeyDown
//   of the key that makes it) to the first frame the display compositor
//   shows (Display::FrameDisplayed) after the screen worker pushed the
//   frame the edit drew (OffscreenCanvas::PushFrame), from Chromium's
//   tracing, for a colour typed, a range's rate typed and a day's key's
//   time typed on the 640 x 480 harbour, the preview paused so that only
//   the edit draws;
// - opening a 640 x 480 PNG: from the drop to the first frame shown after
//   the worker pushed the picture, traced the same way.
//
// Run from the build: node build/tests/web/studio_bench.mjs [ROUNDS [PART]]
// (PART: share, edit or open; all three without it)
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { EXPORT_PROGRAM, WEB_DIR, pageSession, tempDir } from './support.mjs';

const ROUNDS = Number(process.argv[2] || 3);
const SETTLE_MS = 2000;
const WINDOW_MS = 10000;
const EDITS = 5;
const PART = process.argv[3] || '';
const part = (name) => PART === '' || PART === name;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const metric = (m, name) => m.metrics.find((x) => x.name === name).value;
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const percent = (v) => (100 * v).toFixed(3) + ' %';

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

async function newTab(session, query) {
  const context = await session.chromium.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(session.server.url + 'index.html' + query);
  return page;
}

async function studioReady(page) {
  await page.waitForFunction(() => window.tintwave.studio && window.tintwave.studio.ready);
}

async function shares(session, query, blend) {
  const found = [];
  for (let round = 0; round < ROUNDS; round++) {
    const page = await newTab(session, query);
    if (query.startsWith('?play=')) {
      await page.waitForFunction(() => window.tintwave.player && window.tintwave.player.ok);
      await page.waitForFunction(() => document.getElementById('player-room').classList.contains('idle'));
    } else {
      await studioReady(page);
      if (blend) {
        await page.focus('#studio-grid');
        await page.keyboard.press('b');
      }
      // The pointer away from the page, as a person watching leaves it.
      await page.mouse.move(1279, 899);
    }
    await pause(SETTLE_MS);
    found.push(await busyShare(session, page));
    await page.browserContext().close();
  }
  return found;
}

// The times (ms) from each input to the first frame shown after the
// worker's next frame, in a trace.
function inputToFrame(trace, startName) {
  const events = trace.traceEvents;
  const threads = {};
  for (const e of events) if (e.name === 'thread_name') threads[`${e.pid}:${e.tid}`] = e.args.name;
  const on = (e, name) => threads[`${e.pid}:${e.tid}`] === name;
  const starts = events.filter(startName).map((e) => e.ts).sort((a, b) => a - b);
  const pushes = events.filter((e) => e.name === 'OffscreenCanvas::PushFrame' && on(e, 'DedicatedWorker thread'))
    .map((e) => e.ts).sort((a, b) => a - b);
  const shown = events.filter((e) => e.name === 'Display::FrameDisplayed').map((e) => e.ts).sort((a, b) => a - b);
  const times = [];
  for (const start of [...new Set(starts)]) {
    const push = pushes.find((t) => t >= start);
    const frame = push !== undefined && shown.find((t) => t >= push);
    if (frame !== undefined && frame !== false) times.push((frame - start) / 1000);
  }
  return times;
}

const TRACE_CATEGORIES = ['devtools.timeline', 'viz', 'input', 'benchmark', 'blink', 'blink.user_timing', 'toplevel',
                          'latencyInfo'];

async function traced(page, act) {
  const file = path.join(tempDir(), 'trace.json');
  await page.tracing.start({ path: file, categories: TRACE_CATEGORIES });
  await act();
  await pause(300);
  await page.tracing.stop();
  const trace = JSON.parse(fs.readFileSync(file));
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
  return trace;
}

const keyDowns = (e) => e.name === 'InputLatency::KeyDown' && e.ph === 'b';

// A field typed in and Enter pressed, EDITS times with a new value each.
async function editLatency(session, label, prepare, field, values) {
  const page = await newTab(session, '?studio=samples/harbour.lbm');
  await studioReady(page);
  await page.focus('#studio-grid');
  await page.keyboard.press(' ');
  await prepare(page);
  const times = [];
  for (const value of values) {
    await page.click(field, { clickCount: 3 });
    await page.type(field, value);
    const trace = await traced(page, async () => {
      await pause(100);
      await page.keyboard.press('Enter');
      await pause(200);
    });
    times.push(...inputToFrame(trace, keyDowns).slice(0, 1));
    await pause(100);
  }
  await page.browserContext().close();
  return { label, times };
}

async function openLatency(session, png) {
  const times = [];
  for (let round = 0; round < ROUNDS; round++) {
    const page = await newTab(session, '?studio=samples/lake.bmp');
    await studioReady(page);
    // The lake paused, so that the first frame the worker pushes after the
    // drop is the PNG's.
    await page.focus('#studio-grid');
    await page.keyboard.press(' ');
    await pause(500);
    const data = fs.readFileSync(png).toString('base64');
    // The first PNG of the tab: the decoder is loaded on the way.
    const trace = await traced(page, async () => {
      await page.evaluate((text) => {
        performance.mark('drop');
        const transfer = new DataTransfer();
        transfer.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], 'harbour.png'));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, data);
      await page.waitForFunction(() => window.tintwave.studio.work.name === 'harbour.png');
    });
    const marks = (e) => e.name === 'drop' && (e.cat || '').includes('blink.user_timing');
    times.push(...inputToFrame(trace, marks).slice(0, 1));
    await page.browserContext().close();
  }
  return times;
}

async function sharePart(session) {
  console.log(`The studio's preview against the player, median of ${ROUNDS} windows of ${WINDOW_MS / 1000} s:\n`);
  console.log('| showing | main thread | whole browser |');
  console.log('|---|---|---|');
  for (const [label, query, blend] of [
    ['player: harbour.lbm, no blend', '?play=samples/harbour.lbm', false],
    ['studio: harbour.lbm, no blend', '?studio=samples/harbour.lbm', false],
    ['player: harbour.lbm, blend', '?play=samples/harbour.lbm&args=--blend', false],
    ['studio: harbour.lbm, blend', '?studio=samples/harbour.lbm', true],
  ]) {
    const found = await shares(session, query, blend);
    const cell = (key) => `${percent(median(found.map((s) => s[key])))} (${found.map((s) => percent(s[key])).join(', ')})`;
    console.log(`| ${label} | ${cell('main')} | ${cell('whole')} |`);
  }
}

async function editPart(session) {
  const colours = ['#ff00ff', '#00ff00', '#123456', '#fedcba', '#808080'].slice(0, EDITS);
  const rates = ['4', '8', '12.5', '3.75', '20'].slice(0, EDITS);
  const keyTimes = ['07:00', '08:15', '09:30', '10:45', '11:10'].slice(0, EDITS);
  const results = [
    await editLatency(session, 'a colour typed', async () => {}, '#studio-hex', colours),
    await editLatency(session, 'a range\'s rate typed', async () => {}, '#studio-ranges li:nth-child(1) .range-rate', rates),
    await editLatency(session, 'a day\'s key\'s time typed', async (page) => {
      await page.evaluate(() => window.tintwave.studio.scrubTo(6 * 3600));
      await page.focus('#studio-timeline');
      await page.keyboard.press('k');
      await page.waitForFunction(() => window.tintwave.studio.work.day);
    }, '#studio-key-time', keyTimes),
  ];
  console.log('\nAn edit on screen, input to the frame shown (ms), 640 x 480:\n');
  console.log('| edit | median | each |');
  console.log('|---|---|---|');
  for (const r of results) {
    console.log(`| ${r.label} | ${median(r.times).toFixed(1)} | ${r.times.map((t) => t.toFixed(1)).join(', ')} |`);
  }
}

async function openPart(session) {
  const dir = tempDir();
  const png = path.join(dir, 'harbour.png');
  const made = spawnSync(EXPORT_PROGRAM, ['--quiet', path.join(WEB_DIR, 'samples', 'harbour.lbm'), png]);
  if (made.status !== 0) throw new Error('tintwave-export failed: ' + made.stderr);
  const opened = await openLatency(session, png);
  console.log(`\nOpening a 640 x 480 PNG (${fs.statSync(png).size} bytes), drop to the frame shown: median ` +
              `${median(opened).toFixed(1)} ms (${opened.map((t) => t.toFixed(1)).join(', ')})`);
  fs.rmSync(dir, { recursive: true, force: true });
}

const session = pageSession();
await session.open();
try {
  if (part('share')) await sharePart(session);
  if (part('edit')) await editPart(session);
  if (part('open')) await openPart(session);
} finally {
  await session.close();
}
