// SPDX-License-Identifier: MIT
// The studio room in Chromium, against the host's programs on the files it
// saves: a range dragged across the grid and one picked out of order saved
// as ILBM (tintwave-play --info lists a CRNG and a DRNG, tintwave-export
// shows it at chosen moments as the studio did, with blend and without,
// and it opens again the same, as Canvas Cycle JSON and the viewer's BMP
// do); a colour edit, its undo back to the same pixels, and a reload that
// keeps the work; two entries exchanged, the picture and its day as they
// were; day keys saved as a worlds file, and a Living Worlds Maker file
// saved as one, which tintwave-export shows at a time of day (in the mode
// held) as the studio did; indexed PNG and GIF with their palettes, and
// the files the studio refuses, which leave the work as it was.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { EXPORT_PROGRAM, PLAY_PROGRAM, SHOTS_DIR, WAIT_MS, pageSession, tempDir } from './support.mjs';

const session = pageSession();
before(async () => {
  await session.open();
  fs.mkdirSync(SHOTS_DIR, { recursive: true });
});
after(session.close);

const PYTHON = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

// A host program, in the tests' cleared environment (support.mjs).
function run(program, args) {
  const result = spawnSync(program, args, { timeout: WAIT_MS });
  return { out: result.stdout.toString(), err: result.stderr.toString(), status: result.status };
}

// A new tab in the studio, in a browser context of its own (its own
// storage), its downloads going to dir.
async function studio(query, dir = null, inStudio = true) {
  const context = await session.chromium.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  if (dir) {
    const cdp = await session.chromium.browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir, browserContextId: context.id });
  }
  await page.goto(session.server.url + 'index.html' + query);
  if (inStudio) await ready(page);
  return page;
}
const ready = (page) => page.waitForFunction(() => window.tintwave.studio && window.tintwave.studio.ready);
const line = (page) => page.$eval('#studio-line', (n) => n.textContent);

// The middle of a palette entry's cell on the screen.
async function cell(page, entry) {
  const box = await (await page.$('#studio-grid')).boundingBox();
  return { x: box.x + ((entry % 16) + 0.5) * box.width / 16, y: box.y + (Math.floor(entry / 16) + 0.5) * box.height / 16 };
}

async function save(page, dir, name, format) {
  await page.select('#studio-format', format);
  await page.$eval('#studio-name', (field, n) => { field.value = n; }, name);
  await page.evaluate(() => { document.getElementById('studio-line').textContent = ''; });
  await page.click('#studio-save');
  const file = path.join(dir, name);
  await page.waitForFunction((n) => document.getElementById('studio-line').textContent.startsWith('Saved ' + n) ||
                             document.getElementById('studio-line').textContent.startsWith(n + ':'), {}, name);
  for (let i = 0; i < 100 && !fs.existsSync(file); i++) await new Promise((r) => setTimeout(r, 100));
  return file;
}

// What a save must keep of the work without a day: its pixels, colours and
// ranges (entries in their order, exact rate, motion).
const workFacts = (page) => page.evaluate(() => {
  const w = window.tintwave.studio.work;
  return { size: [w.width, w.height], pixels: Array.from(w.pixels).join(','),
           palette: Array.from(w.palette.slice(0, 3 * w.colours)).join(','),
           ranges: w.ranges.map((r) => [r.entries.join(','), r.num, r.den, r.motion, r.reverse]) };
});

// A PNG's pixels as red, green, blue, alpha, read by Pillow.
function rgbaOf(png) {
  const read = spawnSync(PYTHON, ['-c', `
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGBA')
sys.stdout.buffer.write(im.size[0].to_bytes(4, 'little') + im.size[1].to_bytes(4, 'little') + im.tobytes())`, png],
  { maxBuffer: 64 << 20 });
  if (read.status !== 0) throw new Error(`Pillow could not read ${png}: ${read.error || read.stderr}`);
  const bytes = read.stdout;
  return { width: bytes.readUInt32LE(0), height: bytes.readUInt32LE(4), pixels: bytes.subarray(8) };
}

// The canvas's pixels with the scene at time 0 and the day at `seconds`.
async function shotAt(page, seconds) {
  return page.evaluate(async (s) => {
    await window.tintwave.studio.seek(0);
    window.tintwave.studio.scrubTo(s);
    await window.tintwave.studio.state();
    const shot = await window.tintwave.studio.pixels();
    return { width: shot.width, height: shot.height, pixels: Array.from(shot.pixels) };
  }, seconds);
}

test('a range dragged across the grid and one picked out of order, saved as ILBM, as tintwave-play lists them', async () => {
  const dir = tempDir();
  const page = await studio('?studio=samples/harbour.lbm', dir);
  const before = await page.evaluate(() => window.tintwave.studio.work.ranges.length);
  // Drag from entry 16 to entry 31, then the new range.
  const from = await cell(page, 16);
  const to = await cell(page, 31);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await page.mouse.up();
  await page.click('#studio-add-range');
  // Its rate, typed as a decimal.
  const rate = `#studio-ranges li:nth-child(${before + 1}) .range-rate`;
  await page.click(rate, { clickCount: 3 });
  await page.type(rate, '4.5');
  await page.keyboard.press('Tab');
  // Entries picked in this order by Ctrl+click, then R.
  await page.keyboard.down('Control');
  for (const entry of [40, 35, 38]) {
    const c = await cell(page, entry);
    await page.mouse.click(c.x, c.y);
  }
  await page.keyboard.up('Control');
  await page.focus('#studio-grid');
  await page.keyboard.press('r');
  const ranges = await page.evaluate(() => window.tintwave.studio.work.ranges.slice(-2));
  assert.deepEqual(ranges.map((r) => [r.entries, r.num / r.den]),
                   [[Array.from({ length: 16 }, (_, i) => 16 + i), 4.5], [[40, 35, 38], 7.5]]);
  await page.screenshot({ path: path.join(SHOTS_DIR, 'studio-1280x900.png') });

  const file = await save(page, dir, 'mine.lbm', 'ilbm');
  // 4.5 steps a second falls between CRNG's steps: stored at the nearest,
  // 1229 of 16384 for 60, which the line tells and the work takes on.
  assert.match(await line(page), /^Saved mine\.lbm \(IFF ILBM.*range 16-31: 4\.5000? steps a second is stored as/);
  assert.deepEqual(await page.evaluate(() => { const r = window.tintwave.studio.work.ranges.at(-2); return [r.num, r.den]; }),
                   [18435, 4096]);
  const info = run(PLAY_PROGRAM, ['--info', file]);
  assert.equal(info.status, 0, info.err);
  assert.match(info.out, /entries 16-31 \(16\), 4\.501 steps\/s, forward, from CRNG/);
  assert.match(info.out, /entries 40,35,38 \(3\), 7\.500 steps\/s, forward, from DRNG/);
  assert.match(info.out, new RegExp(`${before + 2} ranges`));
  // It plays as the studio showed it: tintwave-export's still at a moment,
  // between steps without blend and with it, is the studio's canvas then.
  // Esc stops the picked entries' blinking.
  await page.focus('#studio-grid');
  await page.keyboard.press('Escape');
  for (const [seconds, blend] of [[1.3, false], [2.05, true]]) {
    if (blend) await page.click('#studio-blend');
    await page.waitForFunction((b) => document.getElementById('studio-blend').getAttribute('aria-pressed') === String(b),
                               {}, blend);
    const ours = await page.evaluate(async (ns) => {
      await window.tintwave.studio.seek(ns);
      return Array.from((await window.tintwave.studio.pixels()).pixels);
    }, Math.round(seconds * 1e9));
    const png = path.join(dir, `at-${seconds}.png`);
    const exported = run(EXPORT_PROGRAM, ['--quiet', '--at', String(seconds), ...(blend ? ['--blend'] : []), file, png]);
    assert.equal(exported.status, 0, exported.err);
    const theirs = rgbaOf(png).pixels;
    assert.ok(theirs.length === ours.length && theirs.every((v, i) => v === ours[i]),
              `at ${seconds} s${blend ? ' with blend' : ''}: the export differs from the studio`);
  }
  // Opened again: the same pixels, colours and ranges, the picked one in its order.
  const saved = await workFacts(page);
  await drop(page, file);
  await page.waitForFunction(() => window.tintwave.studio.work.name === 'mine.lbm');
  assert.deepEqual(await workFacts(page), saved);
  // Canvas Cycle JSON holds no picked range: one line, and no download.
  await page.select('#studio-format', 'canvas');
  await page.$eval('#studio-name', (field) => { field.value = 'mine.json'; });
  await page.click('#studio-save');
  await page.waitForFunction(() => /^mine\.json: /.test(document.getElementById('studio-line').textContent));
  assert.match(await line(page), /ILBM/);
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(fs.existsSync(path.join(dir, 'mine.json')), false, 'a failed save left a download');
  await page.browserContext().close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('saved as Canvas Cycle JSON and as the viewer\'s BMP, and opened again: the same work', async () => {
  const CASES = [
    { sample: 'harbour.lbm', format: 'canvas', name: 'harbour_again.json' },
    { sample: 'lake.bmp', format: 'bmp', name: 'lake_again.bmp' },
  ];
  for (const c of CASES) {
    const dir = tempDir();
    const page = await studio(`?studio=samples/${c.sample}`, dir);
    const file = await save(page, dir, c.name, c.format);
    assert.match(await line(page), new RegExp(`^Saved ${c.name.replace('.', '\\.')} `));
    // The rates as the format stores them, which the save makes the work's.
    const saved = await workFacts(page);
    await drop(page, file);
    await page.waitForFunction((n) => window.tintwave.studio.work.name === n, {}, c.name);
    assert.deepEqual(await workFacts(page), saved, c.name);
    await page.browserContext().close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('PNG of every kind shows in the studio as tintwave-export shows it', async () => {
  // 24 x 8 pictures of at most 192 colours, each kind of PNG the decoder
  // turns into 8-bit colours here (grey of 1 to 16 bits, grey and alpha,
  // 16-bit colour, colour with alpha, a palette with alphas, Adam7).
  const dir = tempDir();
  pillow(dir, `
import subprocess
px = [(x * 10, y * 30, (x * y * 7) % 256) for y in range(8) for x in range(24)]
rgb = Image.new('RGB', (24, 8)); rgb.putdata(px); rgb.save(d + '/rgb.png')
rgb.convert('L').save(d + '/grey8.png')
rgb.convert('1').save(d + '/grey1.png')
rgb.convert('L').convert('P', palette=Image.ADAPTIVE, colors=16).save(d + '/palette4.png', bits=4)
a = rgb.convert('RGBA'); a.putdata([p + ((x * 11) % 256,) for p, x in zip(px, range(192))]); a.save(d + '/rgba.png')
rgb.convert('LA').save(d + '/greyalpha.png')
p = rgb.convert('P', palette=Image.ADAPTIVE, colors=64); p.save(d + '/trns.png', transparency=3)
for name, args in [('grey16', ['-depth', '16', '-colorspace', 'Gray']), ('rgb16', ['-depth', '16']),
                   ('interlaced', ['-interlace', 'PNG'])]:
    subprocess.run(['convert', d + '/rgb.png'] + args + [d + '/' + name + '.png'], check=True)
`);
  const page = await studio('?studio=samples/lake.bmp');
  await page.focus('#studio-grid');
  await page.keyboard.press(' ');
  for (const name of ['rgb', 'grey8', 'grey1', 'palette4', 'rgba', 'greyalpha', 'trns', 'grey16', 'rgb16', 'interlaced']) {
    const file = path.join(dir, name + '.png');
    await drop(page, file);
    await page.waitForFunction((n) => window.tintwave.studio.work.name === n, {}, name + '.png');
    const ours = await shotAt(page, 0);
    const png = path.join(dir, name + '.out.png');
    const exported = run(EXPORT_PROGRAM, ['--quiet', file, png]);
    assert.equal(exported.status, 0, exported.err);
    const theirs = rgbaOf(png);
    assert.deepEqual([ours.width, ours.height], [theirs.width, theirs.height], name);
    assert.ok(theirs.pixels.every((v, i) => v === ours.pixels[i]), `${name}: the page's pixels differ from the export`);
  }
  await page.browserContext().close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('Edit from the player; a colour edit changes the pixels, undo gives back the same bytes, a reload keeps the work', async () => {
  const page = await studio('?play=samples/lake.bmp', null, false);
  await page.waitForFunction(() => window.tintwave.player && window.tintwave.player.ok);
  await page.click('#player-edit');
  await ready(page);
  assert.equal(await page.evaluate(() => [window.tintwave.studio.source, location.search].join(' ')),
               'samples/lake.bmp ?studio=samples/lake.bmp');
  await page.evaluate(() => window.tintwave.studio.seek(0));
  const first = await page.evaluate(async () => Array.from((await window.tintwave.studio.pixels()).pixels));
  // The entry of the picture's first pixel, a new colour typed.
  const entry = await page.evaluate(() => window.tintwave.studio.work.pixels[0]);
  const c = await cell(page, entry);
  await page.mouse.click(c.x, c.y);
  await page.click('#studio-hex', { clickCount: 3 });
  await page.type('#studio-hex', '#ff00ff');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.tintwave.studio.saved === false);
  const edited = await page.evaluate(async () => Array.from((await window.tintwave.studio.pixels()).pixels));
  assert.deepEqual(edited.slice(0, 3), [255, 0, 255], 'the first pixel shows the new colour');
  await page.focus('#studio-grid');
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  await page.evaluate(() => window.tintwave.studio.seek(0));
  const undone = await page.evaluate(async () => Array.from((await window.tintwave.studio.pixels()).pixels));
  assert.ok(undone.length === first.length && undone.every((v, i) => v === first[i]), 'undo gave other pixels');
  // Redo, and the work survives a reload.
  await page.keyboard.down('Control');
  await page.keyboard.press('y');
  await page.keyboard.up('Control');
  await page.evaluate(() => window.tintwave.studio.kept());
  await page.reload();
  await ready(page);
  const kept = await page.evaluate(() => ({ restored: window.tintwave.studio.restored,
    colour: Array.from(window.tintwave.studio.work.palette.slice(3 * window.tintwave.studio.work.pixels[0],
                                                                 3 * window.tintwave.studio.work.pixels[0] + 3)) }));
  assert.deepEqual(kept, { restored: true, colour: [255, 0, 255] });
  // ? lists the keys.
  await page.focus('#studio-grid');
  await page.keyboard.press('?');
  await page.waitForSelector('#studio-keys[open]');
  const rows = await page.$$eval('#studio-key-list tr', (all) => all.map((r) => r.firstChild.textContent));
  for (const want of ['Ctrl+Z', 'Ctrl+Shift+Z, Ctrl+Y', 'R', 'P', 'G', 'X', 'K', '?']) assert.ok(rows.includes(want), want);
  await page.keyboard.press('Escape');
  // Another sample asks first: keeping the work keeps it.
  await page.select('#studio-sample', 'samples/harbour.lbm');
  await page.waitForSelector('#studio-ask[open]');
  await page.click('#studio-ask-keep');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.evaluate(() => window.tintwave.studio.work.name), 'lake.bmp');
  await page.browserContext().close();
});

test('on a phone the studio is as wide as the screen, the picture scrolling in its view', async () => {
  const page = await studio('?studio=samples/harbour.lbm');
  await page.setViewport({ width: 390, height: 844 });
  await page.waitForFunction(() => innerWidth === 390);
  assert.equal(await page.evaluate(() => document.scrollingElement.scrollWidth), 390);
  await page.screenshot({ path: path.join(SHOTS_DIR, 'studio-390x844.png') });
  await page.browserContext().close();
});

test('an exchange of two entries remaps the pixels: the picture and the day look the same', async () => {
  const page = await studio('?studio=samples/valley.json');
  // Two entries no range of any palette cycles, each used by the picture.
  const pair = await page.evaluate(() => {
    const w = window.tintwave.studio.work;
    const cycled = new Set([w.ranges, ...w.day.palettes.map((p) => p.ranges)].flat().flatMap((r) => r.entries));
    const used = [...new Set(w.pixels)].filter((e) => !cycled.has(e)).sort((a, b) => a - b);
    return [used[0], used[used.length - 1]];
  });
  const shot = () => shotAt(page, 9 * 3600);
  const before = await shot();
  const pixels = () => page.evaluate(() => Array.from(window.tintwave.studio.work.pixels));
  const indices = await pixels();
  await page.keyboard.down('Control');
  for (const entry of pair) {
    const c = await cell(page, entry);
    await page.mouse.click(c.x, c.y);
  }
  await page.keyboard.up('Control');
  await page.keyboard.press('x');
  await page.keyboard.press('Escape');
  const remapped = await pixels();
  assert.ok(remapped.some((v, i) => v !== indices[i]), 'the pixels were not remapped');
  const after = await shot();
  assert.ok(after.pixels.every((v, i) => v === before.pixels[i]), 'the exchange changed the picture');
  await page.browserContext().close();
});

test('day keys saved as a worlds file: tintwave-export at a time of day shows what the studio showed', async () => {
  const dir = tempDir();
  const page = await studio('?studio=samples/harbour.lbm', dir);
  // Keys at 06:00 (as it is) and 18:00 (darkened), then the worlds file.
  for (const [time, colour] of [['06:00', null], ['18:00', '#201030']]) {
    const seconds = Number(time.slice(0, 2)) * 3600;
    await page.evaluate((s) => window.tintwave.studio.scrubTo(s), seconds);
    await page.focus('#studio-timeline');
    await page.keyboard.press('k');
    await page.waitForFunction((s) => window.tintwave.studio.work.day &&
      window.tintwave.studio.work.day.modes[0].keys.some((k) => k.start === s), {}, seconds);
    if (colour) {
      for (const entry of [0, 1, 2, 3]) {
        const c = await cell(page, entry);
        await page.mouse.click(c.x, c.y);
        await page.click('#studio-hex', { clickCount: 3 });
        await page.type('#studio-hex', colour);
        await page.keyboard.press('Enter');
      }
    }
  }
  const file = await save(page, dir, 'harbour_day.json', 'worlds');
  assert.match(await line(page), /^Saved harbour_day\.json \(worlds file/);
  const facts = () => page.evaluate(() => {
    const w = window.tintwave.studio.work;
    const ranges = (list) => list.map((r) => [r.entries.join(','), r.num, r.den, r.motion, r.reverse]);
    return { pixels: Array.from(w.pixels).join(','), palette: Array.from(w.palette).join(','), ranges: ranges(w.ranges),
             keys: w.day.modes[0].keys.map((k) => [k.start, k.end]),
             palettes: w.day.modes[0].keys.map((k) => [Array.from(w.day.palettes[k.palette].colours).join(','),
                                                       ranges(w.day.palettes[k.palette].ranges)]) };
  });
  for (const [time, seconds] of [['12:00', 12 * 3600], ['18:00', 18 * 3600]]) {
    const studioShot = await shotAt(page, seconds);
    const png = path.join(dir, `${seconds}.png`);
    const exported = run(EXPORT_PROGRAM, ['--quiet', '--time', time, file, png]);
    assert.equal(exported.status, 0, exported.err);
    const { width, height, pixels: theirs } = rgbaOf(png);
    assert.deepEqual([studioShot.width, studioShot.height], [width, height]);
    assert.equal(theirs.length, studioShot.pixels.length);
    let differ = 0;
    for (let i = 0; i < theirs.length; i++) if (theirs[i] !== studioShot.pixels[i]) differ++;
    assert.equal(differ, 0, `at ${time}: ${differ} bytes differ from the export`);
  }
  // Opened again, the file gives the same pixels, colours, ranges and keys.
  const saved = await facts();
  await drop(page, file);
  await page.waitForFunction(() => window.tintwave.studio.work.name === 'harbour_day.json');
  assert.deepEqual(await facts(), saved);
  await page.browserContext().close();
  fs.rmSync(dir, { recursive: true, force: true });
});

test('a Living Worlds Maker file saved as one plays its modes as before and opens again the same', async () => {
  const dir = tempDir();
  const page = await studio('?studio=samples/valley.json', dir);
  const facts = () => page.evaluate(() => {
    const w = window.tintwave.studio.work;
    return { pixels: Array.from(w.pixels).join(','),
             modes: w.day.modes.map((m) => [m.name, m.keys.map((k) => [k.start, k.end,
               Array.from(w.day.palettes[k.palette].colours).join(','),
               w.day.palettes[k.palette].ranges.map((r) => [r.entries.join(','), r.num / r.den, r.started])])]) };
  });
  const before = await facts();
  const file = await save(page, dir, 'valley_again.json', 'maker');
  assert.match(await line(page), /^Saved valley_again\.json \(Living Worlds Maker file/);
  const [theirs, ours] = [run(PLAY_PROGRAM, ['--info', '--seed', '1', file]), run(PLAY_PROGRAM, ['--info', '--seed', '1',
    path.join(path.dirname(PLAY_PROGRAM), 'web', 'samples', 'valley.json')])];
  assert.equal(theirs.status, 0, theirs.err);
  const body = (out) => out.split('\n').slice(1).join('\n');
  assert.equal(body(theirs.out), body(ours.out));
  // The preview holds the first mode from the opening on: the export of that
  // mode at a time of day is the studio's canvas then.
  const mode = await page.evaluate(() => window.tintwave.studio.work.day.modes[0].name);
  const studioShot = await shotAt(page, 9 * 3600);
  const png = path.join(dir, 'at-0900.png');
  const exported = run(EXPORT_PROGRAM, ['--quiet', '--time', '09:00', '--mode', mode, '--seed', '0', file, png]);
  assert.equal(exported.status, 0, exported.err);
  const theirsShot = rgbaOf(png).pixels;
  assert.ok(theirsShot.length === studioShot.pixels.length && theirsShot.every((v, i) => v === studioShot.pixels[i]),
            `the export of ${mode} at 09:00 differs from the studio`);
  await drop(page, file);
  await page.waitForFunction(() => window.tintwave.studio.work.name === 'valley_again.json');
  assert.deepEqual(await facts(), before);
  await page.browserContext().close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// Pictures made by Pillow, opened by dropping them on the studio.
function pillow(dir, script) {
  const made = spawnSync(PYTHON, ['-c', `
import sys
from PIL import Image
d = sys.argv[1]
${script}`, dir]);
  if (made.status !== 0) throw new Error(made.stderr.toString());
}

async function drop(page, file) {
  const bytes = Array.from(fs.readFileSync(file));
  await page.evaluate((name, data) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], name));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, path.basename(file), bytes);
}

test('indexed PNG and GIF open with their palettes; a file refused leaves the work as it was', async () => {
  const dir = tempDir();
  // A 24 x 8 picture whose index is x, palette entry i = (i*10, 255-i*10, i);
  // the same as an indexed PNG, an interlaced GIF, a true-colour PNG of 24
  // colours, and a true-colour PNG of 300 colours; a scene of 65 ranges,
  // and a PNG and a GIF that claim a picture of 20000 x 20000.
  pillow(dir, `
pal = []
for i in range(256): pal += [min(255, i * 10), max(0, 255 - i * 10), i]
im = Image.new('P', (24, 8)); im.putpalette(pal)
im.putdata([x for y in range(8) for x in range(24)])
im.save(d + '/indexed.png')
im.save(d + '/indexed.gif', interlace=True)
im.convert('RGB').save(d + '/true.png')
big = Image.new('RGB', (30, 10)); big.putdata([(i, 255 - i % 256, (i * 7) % 256) for i in range(300)])
big.save(d + '/many.png')
open(d + '/broken.lbm', 'wb').write(b'FORM\\x00\\x00\\x00\\x04ILBM')
import json
json.dump({'width': 2, 'height': 1, 'pixels': [0, 1], 'colors': [[i, i, i] for i in range(256)],
           'cycles': [{'low': 2 * i, 'high': 2 * i + 1, 'rate': 2800, 'reverse': 0} for i in range(65)]},
          open(d + '/ranges.json', 'w'))
# Small files that claim a picture of 20000 x 20000.
import struct, zlib
chunk = lambda kind, data: struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
open(d + '/huge.png', 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 20000, 20000, 8, 3, 0, 0, 0)) +
                                  chunk(b'PLTE', bytes(6)) + chunk(b'IDAT', zlib.compress(bytes(20001))) + chunk(b'IEND', b''))
open(d + '/huge.gif', 'wb').write(b'GIF89a' + struct.pack('<HHBBB', 20000, 20000, 0x80, 0, 0) + bytes(6) +
                                  b',' + struct.pack('<HHHHB', 0, 0, 20000, 20000, 0) + b'\\x02\\x02\\x4c\\x01\\x00;')
`);
  const page = await studio('?studio=samples/harbour.lbm');
  const expected = (i) => [Math.min(255, i * 10), Math.max(0, 255 - i * 10), i];
  const CASES = [
    { file: 'indexed.png', colours: 256 },
    // Pillow writes the colour table as large as the colours used need.
    { file: 'indexed.gif', colours: 32 },
    { file: 'true.png', colours: 24 },
  ];
  for (const c of CASES) {
    await drop(page, path.join(dir, c.file));
    await page.waitForFunction((n) => window.tintwave.studio.work.name === n, {}, c.file);
    const w = await page.evaluate(() => {
      const work = window.tintwave.studio.work;
      return { size: [work.width, work.height], colours: work.colours, row: Array.from(work.pixels.slice(0, 24)),
               palette: Array.from(work.palette.slice(0, 72)) };
    });
    assert.deepEqual(w.size, [24, 8], c.file);
    assert.equal(w.colours, c.colours, c.file);
    assert.deepEqual(w.row, Array.from({ length: 24 }, (_, i) => i), c.file);
    assert.deepEqual(w.palette, Array.from({ length: 24 }, (_, i) => expected(i)).flat(), c.file);
  }
  // Refused: the reader's one line, the work as it was.
  const REFUSED = [
    { file: 'many.png', line: /^many\.png: the picture has 300 colours, and the page keeps at most 256/ },
    { file: 'broken.lbm', line: /^broken\.lbm: / },
    { file: 'ranges.json', line: /^ranges\.json: 65 ranges in a palette, more than the studio's 64$/ },
    { file: 'huge.png', line: /^huge\.png: PNG: the picture is too large \(20000 x 20000\); at most 64 MiB of pixels are read$/ },
    { file: 'huge.gif', line: /^huge\.gif: the picture is too large \(20000 x 20000\); at most 64 MiB of pixels are read$/ },
  ];
  for (const c of REFUSED) {
    await drop(page, path.join(dir, c.file));
    await page.waitForFunction((f) => document.getElementById('studio-line').textContent.startsWith(f + ':'), {}, c.file);
    assert.match(await line(page), c.line);
    assert.equal(await page.evaluate(() => window.tintwave.studio.work.name), 'true.png', c.file);
  }
  await page.browserContext().close();
  fs.rmSync(dir, { recursive: true, force: true });
});
