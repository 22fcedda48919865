// SPDX-License-Identifier: MIT
// A first visit shows the gallery and asks for nothing the page does not
// have; the viewer's room shows the first sample moving, with no click;
// what a link may name; and what a showing costs the page: nothing while it
// waits for a key, one wake of the program for each frame it waits out.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { WEB_DIR, WEB_FRAMES, pageSession, press, tempDir, waitForShowing } from './support.mjs';

const session = pageSession();
before(session.open);
after(session.close);

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const dac8 = (v) => (v << 2) | (v >> 4);
const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The digests of every screen the program shows of a picture in the first
// steps of its animation (two whole cycles at most are 510 steps).
function frameDigests(picture, steps) {
  const file = path.join(tempDir(), 'frames.bin');
  const made = spawnSync(WEB_FRAMES, [file, String(steps), '-k', picture]);
  assert.equal(made.status, 0, String(made.stderr));
  const data = fs.readFileSync(file);
  const height = data.readUInt16LE(0);
  const count = data.readUInt16LE(2);
  const vram = data.subarray(4, 4 + 640 * height);
  const digests = new Set();
  for (let f = 0; f < count; f++) {
    const table = data.subarray(4 + 640 * height + 768 * f, 4 + 640 * height + 768 * (f + 1));
    const rgba = Buffer.alloc(640 * height * 4);
    for (let i = 0; i < vram.length; i++) {
      const k = 3 * vram[i];
      rgba.writeUInt32BE(((dac8(table[k]) << 24) | (dac8(table[k + 1]) << 16) | (dac8(table[k + 2]) << 8) | 255) >>> 0, 4 * i);
    }
    digests.add(digest(rgba));
  }
  return digests;
}

// The canvas as read back once it shows the uploads made so far (or later
// ones).
async function canvasDigest(page) {
  const uploads = await page.evaluate(() => window.tintwave.run.uploads);
  await page.waitForFunction((n) => window.tintwave.run.presentedUploads >= n, {}, uploads);
  return page.evaluate(async () => {
    const bytes = new Uint8Array(await crypto.subtle.digest('SHA-256', window.tintwave.screenPixels()));
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  });
}

const counters = (page) => page.evaluate(() => {
  const run = window.tintwave.run;
  return { uploads: run.uploads, presents: run.presents, wakes: run.wakes, frameRequests: run.frameRequests };
});

test('a first visit shows the gallery, loads no program and asks for nothing the page does not have: its icon is the project\'s', async () => {
  const page = await session.chromium.browser.newPage();
  const refused = [];
  const asked = [];
  page.on('response', (response) => { if (response.status() >= 400) refused.push(response.url()); });
  page.on('request', (request) => asked.push(new URL(request.url()).pathname));
  await page.goto(session.server.url + 'index.html');
  await page.waitForFunction(() => document.querySelectorAll('#gallery-grid img').length > 0 &&
    Array.from(document.querySelectorAll('#gallery-grid img')).every((image) => image.complete && image.naturalWidth > 0));
  assert.equal(await page.$eval('#gallery-room', (room) => room.hidden), false);
  const icon = await page.$eval('link[rel="icon"]', (link) => link.href);
  const got = await page.evaluate(async (href) => {
    const response = await fetch(href);
    return { status: response.status, type: response.headers.get('content-type'),
             bytes: Array.from(new Uint8Array(await response.arrayBuffer()).subarray(0, 8)) };
  }, icon);
  assert.equal(got.status, 200, icon);
  assert.equal(got.type, 'image/png');
  assert.deepEqual(got.bytes, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'a PNG file');
  const built = fs.readFileSync(path.join(WEB_DIR, new URL(icon).pathname.slice(1)));
  assert.equal(digest(built), digest(fs.readFileSync(path.join(WEB_DIR, '..', 'desktop', 'tintwave.png'))),
               'the desktop icon');
  await pause(500);
  assert.deepEqual(refused, []);
  // The programs are loaded only when a room plays something.
  assert.deepEqual(asked.filter((p) => /\.(wasm)$|tintwave(_scenes)?\.js$|screen_worker/.test(p)), []);
  await page.close();
});

test('the viewer\'s room shows the first sample moving, frame for frame the program\'s', async () => {
  const page = await session.page();
  await waitForShowing(page);
  const first = await page.$eval('#sample', (select) => select.options[select.selectedIndex].value);
  assert.equal(first, 'samples/waterfall.bmp');
  assert.equal(await page.$eval('#args', (field) => field.value), '');
  const frames = frameDigests(path.join(WEB_DIR, first), 510);
  const screen = await page.$('#screen');
  const shots = [];
  const states = [];
  for (let k = 0; k < 2; k++) {
    if (k > 0) await pause(1000);
    shots.push(digest(await screen.screenshot()));
    states.push(await canvasDigest(page));
  }
  assert.notEqual(shots[0], shots[1], 'the screen did not move in a second');
  assert.notEqual(states[0], states[1]);
  for (const state of states) assert.ok(frames.has(state), 'the canvas shows no frame of the program');
  assert.equal(await page.evaluate(() => window.tintwave.run.done), false);
  await page.click('#stop');
  await page.close();
});

test('a link names only the page\'s own samples; anything else gets one line and starts nothing', async () => {
  const CASES = [
    { picture: '../index.html', line: /only the page's own samples/ },
    { picture: 'samples/../tintwave.wasm', line: /only the page's own samples/ },
    { picture: '/samples/lake.bmp', line: /only the page's own samples/ },
    { picture: 'https://example.invalid/samples/lake.bmp', line: /only the page's own samples/ },
    { picture: '//example.invalid/samples/lake.bmp', line: /only the page's own samples/ },
    { picture: 'other/lake.bmp', line: /only the page's own samples/ },
    { picture: 'samples/sub/lake.bmp', line: /only the page's own samples/ },
    { picture: 'samples%2F..%2Flake.bmp', line: /only the page's own samples/ },
    { picture: 'samples/missing.bmp', line: /^There is no samples\/missing\.bmp on this page\.$/ },
  ];
  for (const c of CASES) {
    const page = await session.page('?picture=' + c.picture + '&args=-k');
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    const state = await page.evaluate(() => ({
      line: document.getElementById('status').textContent,
      showing: window.tintwave.run !== null && window.tintwave.run.module !== null,
    }));
    assert.match(state.line, c.line, c.picture);
    assert.equal(state.showing, false, c.picture);
    await page.close();
  }
});

test('a step showing waiting for its key wakes nothing and draws nothing; each s is one step', async () => {
  const page = await session.page('?picture=samples/lake.bmp&args=-k');
  await waitForShowing(page);
  const lake = path.join(WEB_DIR, 'samples', 'lake.bmp');
  const frames = frameDigests(lake, 4);
  await pause(300);
  const waiting = await counters(page);
  await pause(1500);
  assert.deepEqual(await counters(page), waiting);
  for (let step = 1; step <= 3; step++) {
    await press(page, 's');
    await page.waitForFunction((n) => window.tintwave.run.presentedUploads === n, {}, waiting.uploads + step);
    assert.ok(frames.has(await canvasDigest(page)), `step ${step}`);
  }
  await pause(500);
  const after = await counters(page);
  assert.equal(after.uploads, waiting.uploads + 3);
  assert.equal(after.presents, waiting.presents + 3);
  await page.click('#stop');
  await page.close();
});

test('each frame waited out by the timer is one wake of the program', async () => {
  for (const args of ['', '-s']) {
    const page = await session.page('?picture=samples/lake.bmp&args=' + args);
    await waitForShowing(page);
    const start = await counters(page);
    await page.waitForFunction((n) => window.tintwave.run.uploads >= n, {}, start.uploads + 3);
    const end = await counters(page);
    const frames = end.uploads - start.uploads;
    assert.ok(end.wakes - start.wakes <= frames + 1, `${args}: ${end.wakes - start.wakes} wakes in ${frames} frames`);
    // Each frame drawn at once in its wake: no animation frame asked for.
    assert.equal(end.frameRequests, start.frameRequests, args);
    await page.click('#stop');
    await page.close();
  }
});
