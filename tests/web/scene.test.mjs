// SPDX-License-Identifier: MIT
// Scenes in the page: a scene dropped on it shows, at chosen moments, the
// colours the stepping rules give (worked out here on their own, from the
// scene's description, not by the page's module), with and without blend;
// the player's keys; the scene list and links; files it does not read.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { WEB_DIR, WEB_FRAMES, WRITE_TEST_ILBM, pageSession, tempDir } from './support.mjs';

const session = pageSession();
before(session.open);
after(session.close);

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- The stepping rules, on their own ----
//
// A range of n entries at r steps a second has taken s = floor(t r) steps
// at time t; forward, the colour that stood at entries[j] at time 0 has gone
// s places up the list (the last to the first), so entries[i] shows the
// colour of entries[(i - s) mod n]; reverse goes the other way. With blend,
// entries[i] shows that colour mixed with the one that comes there at the
// next step, by f = t r - s: per channel floor(a (1 - f) + b f). A range
// that goes back and forth follows a = (t r) mod 2n: it stands at x = a
// while a < n, then at x = 2n - a, shifted floor(x) places, blending
// towards one place more by x - floor(x).

const NS = 1000000000n;

// Rates as exact fractions of steps a second.
const crngRate = (rate) => [BigInt(rate) * 60n, 16384n];
const jsonRate = (rate) => [BigInt(rate), 280n];
const ccrtRate = (seconds, micros) => [1000000n, BigInt(seconds) * 1000000n + BigInt(micros)];

function paletteAt(base, ranges, ns, blend) {
  const out = base.map((c) => [...c]);
  for (const range of ranges) {
    const n = BigInt(range.entries.length);
    const [num, den] = range.rate;
    const whole = BigInt(ns) * num;
    const per = NS * den;
    let steps = whole / per;
    let part = whole % per;
    if (range.bounce) {
      const a = whole % (per * 2n * n);
      const x = a < per * n ? a : per * 2n * n - a;
      steps = x / per;
      part = x % per;
    }
    const colourAt = (i, s) => {
      const k = ((range.reverse ? BigInt(i) + s : BigInt(i) - s) % n + n) % n;
      return base[range.entries[Number(k)]];
    };
    range.entries.forEach((entry, i) => {
      const a = colourAt(i, steps);
      if (!blend || part === 0n) {
        out[entry] = [...a];
        return;
      }
      const b = colourAt(i, steps + 1n);
      out[entry] = a.map((v, c) => Number((BigInt(v) * (per - part) + BigInt(b[c]) * part) / per));
    });
  }
  return out;
}

// ---- A scene of our own ----

// 48 x 6, 64 colours: three CRNG ranges (one backward) and a CCRT range,
// each at its own rate, and still colours around them.
function testScene() {
  const base = [];
  for (let i = 0; i < 64; i++) base.push([(i * 37) & 255, (i * 91 + 40) & 255, (255 - i * 4) & 255]);
  const ranges = [
    { low: 2, high: 9, crng: 16384, reverse: false },   // 60 steps a second
    { low: 12, high: 17, crng: 5461, reverse: true },   // 19.998... a second, backward
    { low: 20, high: 31, crng: 1000, reverse: false },  // 3.66 a second
  ].map((r) => ({ ...r, rate: crngRate(r.crng) }));
  const ccrt = { low: 40, high: 46, seconds: 0, micros: 142857, reverse: false };
  const lines = ['form ilbm', 'size 48 6', 'planes 6', 'compress 1'];
  for (const [r, g, b] of base) lines.push(`colour ${r} ${g} ${b}`);
  for (const r of ranges) lines.push(`crng ${r.low} ${r.high} ${r.crng} ${1 | (r.reverse ? 2 : 0)}`);
  lines.push(`ccrt 1 ${ccrt.low} ${ccrt.high} ${ccrt.seconds} ${ccrt.micros}`);
  const rows = [];
  for (let y = 0; y < 6; y++) {
    const row = [];
    for (let x = 0; x < 48; x++) row.push((x + 11 * y) % 48);
    rows.push(row);
    lines.push('row ' + row.join(' '));
  }
  const all = [...ranges, { ...ccrt, rate: ccrtRate(ccrt.seconds, ccrt.micros) }].map((r) => {
    const entries = [];
    for (let e = r.low; e <= r.high; e++) entries.push(e);
    return { entries, rate: r.rate, reverse: r.reverse };
  });
  const dir = tempDir();
  const description = path.join(dir, 'scene.txt');
  fs.writeFileSync(description, lines.join('\n') + '\n');
  const file = path.join(dir, 'ranges.lbm');
  const made = spawnSync(WRITE_TEST_ILBM, [description, file]);
  assert.equal(made.status, 0, String(made.stderr));
  return { file, base, ranges: all, rows, width: 48, height: 6, header: /^ranges\.lbm: 48 x 6, 64 colours, 4 ranges\n/ };
}

// 40 x 5, 48 colours, as a Canvas Cycle scene: a range forward, one
// backward, one back and forth, each at its own rate, and one without a
// rate, which stays still.
function jsonScene() {
  const base = [];
  for (let i = 0; i < 48; i++) base.push([(i * 53 + 7) & 255, (i * 29) & 255, (i * 113 + 90) & 255]);
  const cycles = [
    { low: 1, high: 6, rate: 2800, reverse: 0 },
    { low: 10, high: 19, rate: 9000, reverse: 2 },
    { low: 22, high: 29, rate: 4321, reverse: 3 },
    { low: 33, high: 36, rate: 0, reverse: 0 },
  ];
  const rows = [];
  for (let y = 0; y < 5; y++) {
    const row = [];
    for (let x = 0; x < 40; x++) row.push((3 * x + 7 * y) % 40);
    rows.push(row);
  }
  const text = 'CanvasCycle.processImage(' + JSON.stringify({
    filename: 'bands.lbm', width: 40, height: 5, colors: base, cycles, pixels: rows.flat(),
  }) + ');';
  const ranges = cycles.filter((c) => c.rate > 0).map((c) => {
    const entries = [];
    for (let e = c.low; e <= c.high; e++) entries.push(e);
    return { entries, rate: jsonRate(c.rate), reverse: c.reverse === 2, bounce: c.reverse === 3 };
  });
  const file = path.join(tempDir(), 'bands.json');
  fs.writeFileSync(file, text);
  return { file, base, ranges, rows, width: 40, height: 5, header: /^bands\.json: 40 x 5, 48 colours, 3 ranges\n/ };
}

// ---- The page ----

// Drops a file from disk on the page, as a person drags one in.
async function dropBytes(page, name, bytes) {
  await page.evaluate((name, text) => {
    const data = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([data], name));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, Buffer.from(bytes).toString('base64'));
}

async function waitForScene(page) {
  await page.waitForFunction(() => window.tintwave.scene.opened);
  return page.evaluate(() => ({ ok: window.tintwave.scene.ok, name: window.tintwave.scene.name,
                                console: document.getElementById('console').textContent,
                                status: document.getElementById('status').textContent }));
}

// The canvas at scene time ns, paused there.
async function shownAt(page, ns) {
  return page.evaluate(async (ns) => {
    await window.tintwave.scene.seek(ns);
    const { width, height, pixels } = await window.tintwave.scene.pixels();
    return { width, height, pixels: Array.from(pixels) };
  }, ns);
}

function firstDifference(scene, palette, shown) {
  for (let y = 0; y < scene.height; y++) {
    for (let x = 0; x < scene.width; x++) {
      const want = palette[scene.rows[y][x]];
      const at = 4 * (y * scene.width + x);
      const got = shown.pixels.slice(at, at + 3);
      if (got.some((v, c) => v !== want[c])) {
        return `pixel (${x}, ${y}), index ${scene.rows[y][x]}: ${got} instead of ${want}`;
      }
    }
  }
  return null;
}

// Moments to look at: the start, just before and at a step of the fastest
// range, between steps, and late in the scene.
const MOMENTS_NS = [0, 16666666, 16666667, 50000000, 333700000, 1250000000, 7777777777, 123456789012];

const SCENES = [['an ILBM with four ranges', testScene], ['a JSON scene with a range back and forth', jsonScene]];
for (const [kind, make] of SCENES) for (const blend of [false, true]) {
  test(`${kind}, dropped, shows the stepping rules' colours${blend ? ', with blend' : ''}`, async () => {
    const scene = make();
    const page = await session.page('?picture=');
    if (blend) await page.$eval('#args', (field) => { field.value = '--blend'; });
    await dropBytes(page, path.basename(scene.file), fs.readFileSync(scene.file));
    const opened = await waitForScene(page);
    assert.equal(opened.ok, true, opened.console);
    assert.match(opened.console, scene.header);
    for (const ns of MOMENTS_NS) {
      const shown = await shownAt(page, ns);
      assert.equal(shown.width, scene.width);
      assert.equal(shown.height, scene.height);
      const problem = firstDifference(scene, paletteAt(scene.base, scene.ranges, ns, blend), shown);
      assert.equal(problem, null, `at ${ns} ns: ${problem}`);
    }
    // B turns blend the other way, at once.
    await page.focus('#scene-screen');
    await page.keyboard.press('b');
    await page.waitForFunction((want) => document.getElementById('status').textContent.includes(want), {},
                               blend ? 'blend off' : 'blend on');
    const ns = 1250000000;
    const problem = firstDifference(scene, paletteAt(scene.base, scene.ranges, ns, !blend), await shownAt(page, ns));
    assert.equal(problem, null, `after B: ${problem}`);
    await page.close();
  });
}

test('a viewer picture as a scene shows the viewer\'s own frames, step for step at the viewer\'s pace', async () => {
  // The viewer's frames of lake.bmp (back and forth, 64 colours) in step mode.
  const STEPS = [0, 1, 5, 62, 63, 64, 100, 125, 126, 127, 130];
  const file = path.join(tempDir(), 'frames.bin');
  const made = spawnSync(WEB_FRAMES, [file, String(Math.max(...STEPS)), '-k', path.join(WEB_DIR, 'samples', 'lake.bmp')]);
  assert.equal(made.status, 0, String(made.stderr));
  const data = fs.readFileSync(file);
  const height = data.readUInt16LE(0);
  const vram = data.subarray(4, 4 + 640 * height);
  const page = await session.page('?scene=samples/lake.bmp');
  assert.equal((await waitForScene(page)).ok, true);
  // The default frame: two timer ticks of 65536 / 1193182 s.
  for (const step of STEPS) {
    const ns = Math.floor((step + 0.5) * 2 * 65536 * 1e9 / 1193182);
    const shown = await shownAt(page, ns);
    assert.deepEqual([shown.width, shown.height], [320, height]);
    const table = data.subarray(4 + 640 * height + 768 * step, 4 + 640 * height + 768 * (step + 1));
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < 320; x++) {
        const k = 3 * vram[y * 640 + 2 * x];
        const want = [0, 1, 2].map((c) => (table[k + c] << 2) | (table[k + c] >> 4));
        const got = shown.pixels.slice(4 * (y * 320 + x), 4 * (y * 320 + x) + 3);
        assert.deepEqual(got, want, `step ${step}, pixel (${x}, ${y})`);
      }
    }
  }
  await page.close();
});

test('the player\'s keys: Space pauses, + and - change the speed by 1.25 within 1/8 and 8, N and P, Esc', async () => {
  const page = await session.page('?scene=samples/volcano.lbm');
  assert.equal((await waitForScene(page)).ok, true);
  const state = () => page.evaluate(() => window.tintwave.scene.state());
  const key = async (k) => {
    await page.focus('#scene-screen');
    await page.keyboard.press(k);
  };
  // Playing: its time goes on.
  const first = await state();
  await pause(300);
  assert.ok((await state()).sceneNs > first.sceneNs);
  await key('Space');
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('paused'));
  const paused = await state();
  await pause(300);
  assert.equal((await state()).sceneNs, paused.sceneNs);
  await key('Space');
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('playing'));
  const speeds = [];
  for (const k of ['+', '+', '-', '-', '-']) {
    await key(k);
    await pause(50);
    speeds.push((await state()).speed);
  }
  assert.deepEqual(speeds, [[5, 4], [25, 16], [5, 4], [1, 1], [4, 5]]);
  for (let i = 0; i < 14; i++) await key('-');
  await pause(100);
  assert.deepEqual((await state()).speed, [1, 8]);
  for (let i = 0; i < 30; i++) await key('+');
  await pause(100);
  assert.deepEqual((await state()).speed, [8, 1]);
  // N and P go through the scene list, with the same command line, round
  // it at the end.
  for (const [k, name] of [['n', 'fairground.lbm'], ['n', 'valley.json'], ['n', 'valley_day.json'],
                           ['n', 'harbour.lbm'], ['p', 'valley_day.json'], ['p', 'valley.json'],
                           ['p', 'fairground.lbm']]) {
    await key(k);
    await page.waitForFunction((n) => window.tintwave.scene.name === n && window.tintwave.scene.opened, {}, name);
  }
  await key('Escape');
  await page.waitForFunction(() => !window.tintwave.scene.playing);
  assert.match(await page.$eval('#status', (s) => s.textContent), /fairground\.lbm ended\./);
  await page.close();
});

test('every scene of the list plays; the command line\'s scene options reach the player', async () => {
  const page = await session.page('?picture=');
  const names = await page.$$eval('#scene option', (options) => options.map((o) => o.value).filter(Boolean));
  assert.deepEqual(names, ['samples/harbour.lbm', 'samples/volcano.lbm', 'samples/fairground.lbm',
                           'samples/valley.json', 'samples/valley_day.json']);
  for (const name of names) {
    await page.select('#scene', name);
    await page.$eval('#args', (field) => { field.value = '--speed 2 --blend'; });
    await page.click('#run');
    await page.waitForFunction((n) => window.tintwave.scene.name === n.split('/')[1] && window.tintwave.scene.opened,
                                {}, name);
    assert.equal(await page.evaluate(() => window.tintwave.scene.ok), true, name);
    const state = await page.evaluate(() => window.tintwave.scene.state());
    assert.deepEqual([state.speed, state.blend], [[2, 1], true], name);
  }
  // The viewer's options are the viewer's.
  await page.$eval('#args', (field) => { field.value = '-k'; });
  await page.click('#run');
  await page.waitForFunction(() => window.tintwave.scene.opened);
  assert.equal(await page.evaluate(() => window.tintwave.scene.ok), false);
  assert.match(await page.$eval('#console', (c) => c.textContent),
               /^valley_day\.json: A scene takes --blend, --speed X, --range .*, not -k\n$/);
  await page.close();
});

test('a picture without ranges plays with --range; files the player refuses get one line', async () => {
  const dir = tempDir();
  const still = path.join(dir, 'still.txt');
  fs.writeFileSync(still, ['size 8 1', 'planes 3', 'ramp 8 0 0 0 255 255 255', 'row 0 1 2 3 4 5 6 7'].join('\n'));
  const file = path.join(dir, 'still.lbm');
  assert.equal(spawnSync(WRITE_TEST_ILBM, [still, file]).status, 0);
  const CASES = [
    { name: 'still.lbm', bytes: fs.readFileSync(file), args: '--range 2-6:4:reverse',
      ok: true, line: /^still\.lbm: 8 x 1, 8 colours, 1 range\n  entries 2-6 \(5\), 4\.000 steps\/s, reverse, from --range\n$/ },
    { name: 'still.lbm', bytes: fs.readFileSync(file), args: '--range 2-9', ok: false,
      line: /^still\.lbm: --range 2-9 does not lie in the picture's 8-colour palette\n$/ },
    { name: 'still.lbm', bytes: fs.readFileSync(file), args: '--speed 9', ok: false,
      line: /^still\.lbm: --speed takes a number from 0\.125 to 8, not 9\n$/ },
    // Numbers are written one way, as on the host's command lines: a
    // decimal, not a fraction.
    { name: 'still.lbm', bytes: fs.readFileSync(file), args: '--speed 1/2', ok: false,
      line: /^still\.lbm: --speed takes a number from 0\.125 to 8, not 1\/2\n$/ },
    { name: 'cut.lbm', bytes: fs.readFileSync(file).subarray(0, 40), args: '', ok: false, line: /^cut\.lbm: .+\n$/ },
    { name: 'picture.png', bytes: Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'), args: '', ok: false,
      line: /^picture\.png: PNG: .+\n$/ },
    { name: 'picture.gif', bytes: Buffer.from('GIF89a\x01\x00\x01\x00', 'latin1'), args: '', ok: false,
      line: /^picture\.gif: GIF: .+\n$/ },
  ];
  const page = await session.page('?picture=');
  for (const c of CASES) {
    await page.$eval('#args', (field, text) => { field.value = text; }, c.args);
    await page.evaluate(() => { window.tintwave.scene.opened = false; });
    await dropBytes(page, c.name, c.bytes);
    const opened = await waitForScene(page);
    assert.equal(opened.ok, c.ok, `${c.name} ${c.args}: ${opened.console}`);
    assert.match(opened.console, c.line, `${c.name} ${c.args}`);
    if (!c.ok) assert.equal(opened.status, `${c.name} is not played.`);
  }
  await page.close();
});

test('a link to a scene starts it at once; a link to anything else gets one line', async () => {
  const page = await session.page('?scene=samples/harbour.lbm&args=--blend');
  const opened = await waitForScene(page);
  assert.equal(opened.ok, true);
  assert.match(opened.console, /^harbour\.lbm: 640 x 480, 256 colours, 16 ranges\n/);
  assert.equal((await page.evaluate(() => window.tintwave.scene.state())).blend, true);
  await page.close();
  for (const wanted of ['../index.html', 'samples/../tintwave.wasm', 'https://example.invalid/x.lbm', 'other/x.lbm']) {
    const refused = await session.page('?scene=' + encodeURIComponent(wanted));
    await refused.waitForFunction(() => document.getElementById('status').textContent !== '');
    assert.match(await refused.$eval('#status', (s) => s.textContent), /only the page's own scenes/, wanted);
    assert.equal(await refused.evaluate(() => window.tintwave.scene.playing || window.tintwave.run !== null), false);
    await refused.close();
  }
});
