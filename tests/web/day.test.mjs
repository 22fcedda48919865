// SPDX-License-Identifier: MIT
// Scenes that follow the time of day in the page: a worlds file dropped on
// it shows, at chosen times of day and scene times, the colours a model of
// the day's fade and its cycles gives (worked out here on their own); the
// time of day's keys move it; the status line tells the time of day and,
// for two seconds, what a key changed; links set the time and the day's
// length.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { pageSession } from './support.mjs';

const session = pageSession();
before(session.open);
after(session.close);

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const NS = 1000000000n;
const HALF_DAY_NS = 43200n * NS;
const DAY_NS = 2n * HALF_DAY_NS;

// 32 x 16 in eight blocks of 8 x 8, entries 1 to 8. Timeline: night at
// 00:00, day at 12:00, so the colours fade all day: entry i at T is
// floor(a + (b - a) f), f the way from the time before to the one after.
// Night cycles entries 5 to 8 at 15 steps a second (rate 4200, 280 to a
// step a second); day cycles nothing.
const NIGHT = [[0, 0, 0]];
const DAY = [[0, 0, 0]];
for (let i = 1; i <= 8; i++) {
  NIGHT.push([20 * i, 10 + 3 * i, 230 - 15 * i]);
  DAY.push([250 - 11 * i, 190 + 7 * i, 25 * i]);
}
const WIDTH = 32;
const HEIGHT = 16;
const ROWS = [];
for (let y = 0; y < HEIGHT; y++) {
  const row = [];
  for (let x = 0; x < WIDTH; x++) row.push(1 + Math.floor(x / 8) + 4 * Math.floor(y / 8));
  ROWS.push(row);
}

function worldFile() {
  const cycles = [{ low: 5, high: 8, rate: 4200, reverse: 0 }];
  return JSON.stringify({
    base: { width: WIDTH, height: HEIGHT, colors: DAY, cycles: [], pixels: ROWS.flat() },
    palettes: { night: { colors: NIGHT, cycles }, day: { colors: DAY, cycles: [] } },
    timeline: { 0: 'night', 43200: 'day' },
  });
}

// The palette at day time dayNs (ns since the first midnight) and scene
// time sceneNs, exactly.
function paletteAt(dayNs, sceneNs) {
  const t = ((BigInt(dayNs) % DAY_NS) + DAY_NS) % DAY_NS;
  const morning = t < HALF_DAY_NS;
  const [from, to] = morning ? [NIGHT, DAY] : [DAY, NIGHT];
  const way = morning ? t : t - HALF_DAY_NS;
  const mixed = from.map((a, i) => a.map((v, c) =>
    Number((BigInt(v) * HALF_DAY_NS + BigInt(to[i][c] - v) * way) / HALF_DAY_NS)));
  if (!morning) return mixed;
  // Night's cycle: floor(t x 15) steps forward, entries[i] showing
  // entries[(i - s) mod 4].
  const steps = (BigInt(sceneNs) * 4200n) / (280n * NS);
  const out = mixed.map((c) => [...c]);
  for (let k = 0; k < 4; k++) out[5 + k] = mixed[5 + Number(((BigInt(k) - steps) % 4n + 4n) % 4n)];
  return out;
}

async function dropWorld(page, args) {
  await page.$eval('#args', (field, text) => { field.value = text; }, args);
  await page.evaluate((name, text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], name));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, 'world.json', worldFile());
  await page.waitForFunction(() => window.tintwave.scene.opened);
  return page.evaluate(() => ({ ok: window.tintwave.scene.ok,
                                console: document.getElementById('console').textContent }));
}

// The canvas held at scene time ns (the day held where it stands), and the
// state there.
async function held(page, ns) {
  return page.evaluate(async (ns) => {
    const state = await window.tintwave.scene.seek(ns);
    const { width, height, pixels } = await window.tintwave.scene.pixels();
    return { state, width, height, pixels: Array.from(pixels) };
  }, ns);
}

function firstDifference(shown, palette) {
  for (let y = 0; y < HEIGHT; y++) {
    for (let x = 0; x < WIDTH; x++) {
      const want = palette[ROWS[y][x]];
      const at = 4 * (y * WIDTH + x);
      const got = shown.pixels.slice(at, at + 3);
      if (got.some((v, c) => v !== want[c])) return `pixel (${x}, ${y}): ${got} instead of ${want}`;
    }
  }
  return null;
}

const status = (page) => page.$eval('#status', (s) => s.textContent);

test('a worlds file shows the day\'s colours at the time given, moved by its cycles and the time of day\'s keys', async () => {
  const page = await session.page('?picture=');
  const opened = await dropWorld(page, '--time 06:00');
  assert.equal(opened.ok, true, opened.console);
  assert.match(opened.console, /^world\.json: 32 x 16, 9 colours, 0 ranges\n[^]*night: 5-8 15\.000 steps\/s forward/);
  // Held at chosen scene times: the day stands where the seek found it,
  // a moment after 06:00.
  for (const ns of [0, 66666666, 66666667, 1234567890]) {
    const shown = await held(page, ns);
    assert.deepEqual([shown.width, shown.height], [WIDTH, HEIGHT]);
    const dayNs = shown.state.dayNs;
    assert.ok(dayNs >= 6 * 3600e9 && dayNs < 6 * 3600e9 + 60e9, `the day at ${dayNs} ns`);
    assert.equal(firstDifference(shown, paletteAt(dayNs, ns)), null, `at ${ns} ns`);
  }
  const start = (await held(page, 0)).state.dayNs;
  // The keys move the held day; the status line says the time for two
  // seconds, then the scene's state with its time of day.
  const STEPS = [['>', 3600], ['>', 3600], [',', -300], ['.', 300], ['<', -3600],
                 // Past noon, into the fade back to night, where nothing cycles.
                 ...Array(8).fill(['>', 3600])];
  let moved = 0;
  await page.focus('#scene-screen');
  for (const [key, seconds] of STEPS) {
    moved += seconds;
    await page.keyboard.press(key);
    const want = start + moved * 1e9;
    const text = new Date(want / 1e6).toISOString().substring(11, 16);
    await page.waitForFunction((t) => document.getElementById('status').textContent === t, {}, text);
    const shown = await held(page, 500000000);
    assert.equal(shown.state.dayNs, want, key);
    assert.equal(firstDifference(shown, paletteAt(want, 500000000)), null, `after ${key}, at ${text}`);
  }
  await page.waitForFunction(() => /^world\.json: 15:00, paused, speed 1, blend off\.$/.test(
    document.getElementById('status').textContent), { timeout: 5000 });
  await page.close();
});

test('W runs a whole day in two minutes and T goes back to the local time', async () => {
  const page = await session.page('?picture=');
  assert.equal((await dropWorld(page, '--time 03:00')).ok, true);
  await page.focus('#scene-screen');
  const state = () => page.evaluate(() => window.tintwave.scene.state());
  await page.keyboard.press('w');
  await page.waitForFunction(() => /, a day in 2 min$/.test(document.getElementById('status').textContent));
  const first = await state();
  await pause(1000);
  const later = await state();
  // 720 times the day's pace: about twelve minutes of the day a second.
  const rate = (later.dayNs - first.dayNs) / ((later.sceneNs - first.sceneNs));
  assert.ok(Math.abs(rate - 720) < 1, `the day went ${rate} times as fast as the cycles`);
  // Space stops both.
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('paused'));
  const stopped = await state();
  await pause(300);
  assert.equal((await state()).dayNs, stopped.dayNs);
  await page.keyboard.press('t');
  const local = await page.evaluate(() => {
    const now = new Date();
    return (now - new Date(now.getFullYear(), now.getMonth(), now.getDate())) * 1e6;
  });
  const wall = await state();
  assert.ok(Math.abs(wall.dayNs - local) < 5e9, `T gave ${wall.dayNs} ns, the local time is ${local} ns`);
  await page.close();
});

test('links set the time of day and the day\'s length; a bad one gets its line', async () => {
  for (const [query, line] of [['&time=25:00', /--time takes a time of day HH:MM or HH:MM:SS, not 25:00/],
                               ['&day-length=0', /--day-length takes a whole number of seconds from 1 to 86400, not 0/],
                               ['&time=', /--time takes a time of day HH:MM or HH:MM:SS$/m]]) {
    const page = await session.page('?scene=samples/volcano.lbm' + query);
    await page.waitForFunction(() => window.tintwave.scene.opened);
    assert.equal(await page.evaluate(() => window.tintwave.scene.ok), false, query);
    assert.match(await page.$eval('#console', (c) => c.textContent), line, query);
    await page.close();
  }
  // The sample worlds from a link: the day at the time given, at its pace.
  for (const name of ['valley.json', 'valley_day.json']) {
    const page = await session.page(`?scene=samples/${name}&time=05:30&day-length=60`);
    await page.waitForFunction(() => window.tintwave.scene.opened);
    assert.equal(await page.evaluate(() => window.tintwave.scene.ok), true, name);
    const first = await page.evaluate(() => window.tintwave.scene.state());
    await pause(500);
    const later = await page.evaluate(() => window.tintwave.scene.state());
    assert.equal(first.hasDay, true, name);
    assert.ok(first.dayNs >= 5.5 * 3600e9 && first.dayNs < 5.5 * 3600e9 + 1440 * 5e9, `${name}: ${first.dayNs}`);
    const rate = (later.dayNs - first.dayNs) / (later.sceneNs - first.sceneNs);
    assert.ok(Math.abs(rate - 1440) < 1, `${name}: the day went ${rate} times as fast as the cycles`);
    // A minute of its day passes in 1/24 s: the status line gives its
    // pace; paused, its time.
    await page.waitForFunction((n) => new RegExp(`^${n}: a day in 1 min, playing, speed 1, blend off\\.$`).test(
      document.getElementById('status').textContent), { timeout: 5000 }, name.replace('.', '\\.'));
    await page.focus('#scene-screen');
    await page.keyboard.press(' ');
    await page.waitForFunction((n) => new RegExp(`^${n}: \\d\\d:\\d\\d, paused, speed 1, blend off\\.$`).test(
      document.getElementById('status').textContent), { timeout: 5000 }, name.replace('.', '\\.'));
    await page.close();
  }
  // A scene without a day takes them and plays as before.
  const page = await session.page('?scene=samples/volcano.lbm&time=12:30&day-length=60');
  await page.waitForFunction(() => window.tintwave.scene.opened);
  assert.equal(await page.evaluate(() => window.tintwave.scene.ok), true);
  assert.equal(await page.$eval('#args', (a) => a.value), '--time 12:30 --day-length 60');
  await page.close();
});
