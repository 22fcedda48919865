// SPDX-License-Identifier: MIT
// The canvas shows the program's own frames: in step mode, after every "s",
// its pixels equal the screen the core drew, through the colour table the
// core uploaded, for a continuous and a back-and-forth picture, in both
// modes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { WEB_FRAMES, makeFixture, pageSession, press, startRun, tempDir, waitForEnd,
         waitForShowing } from './support.mjs';

const session = pageSession();
before(session.open);
after(session.close);

const dac8 = (v) => (v << 2) | (v >> 4);

// The expected screens, one for each colour table uploaded.
function expectedFrames(args, steps) {
  const file = path.join(tempDir(), 'frames.bin');
  const made = spawnSync(WEB_FRAMES, [file, String(steps), ...args]);
  assert.equal(made.status, 0, String(made.stderr));
  const data = fs.readFileSync(file);
  const height = data.readUInt16LE(0);
  const count = data.readUInt16LE(2);
  const vram = data.subarray(4, 4 + 640 * height);
  const frames = [];
  for (let f = 0; f < count; f++) {
    const table = data.subarray(4 + 640 * height + 768 * f, 4 + 640 * height + 768 * (f + 1));
    const rgba = Buffer.alloc(640 * height * 4);
    for (let i = 0; i < vram.length; i++) {
      const k = 3 * vram[i];
      rgba[4 * i] = dac8(table[k]);
      rgba[4 * i + 1] = dac8(table[k + 1]);
      rgba[4 * i + 2] = dac8(table[k + 2]);
      rgba[4 * i + 3] = 255;
    }
    frames.push(rgba);
  }
  return { height, frames };
}

// The canvas as drawn once the page has presented the given number of
// uploads: its size, a digest of its pixels, and the pixels themselves only
// when asked (to show where they differ).
async function drawnScreen(page, uploads, withPixels) {
  await page.waitForFunction((n) => window.tintwave.run.uploads === n &&
                                    window.tintwave.run.presentedUploads === n, {}, uploads);
  return page.evaluate(async (withPixels) => {
    const pixels = window.tintwave.screenPixels();
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', pixels));
    const hex = Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
    const canvas = document.getElementById('screen');
    return { width: canvas.width, height: canvas.height, digest: hex,
             pixels: withPixels ? Array.from(pixels) : null };
  }, withPixels);
}

const STEPS = 12;
const CASES = [
  { name: 'continuous, 640 x 400', cycleStart: 200, loopMode: 0, options: ['-k'] },
  { name: 'back and forth, 640 x 480', cycleStart: 250, loopMode: 1, options: ['-k', '-b'] },
  { name: 'back and forth reversed, 640 x 400', cycleStart: 249, loopMode: 2, options: ['-k', '-r'] },
  // The other way of drawing, where this browser has WebGL at all.
  { name: 'continuous, 640 x 480, WebGL', cycleStart: 200, loopMode: 0, options: ['-k', '-b'],
    query: '?viewer&renderer=webgl' },
];

for (const c of CASES) {
  test(`canvas equals the program's frames: ${c.name}`, async (t) => {
    const dir = tempDir();
    const picture = makeFixture(path.join(dir, 'pic.bmp'), c.cycleStart, c.loopMode, c.cycleStart);
    const expected = expectedFrames([...c.options, picture], STEPS);
    assert.equal(expected.frames.length, STEPS + 1);
    const page = await session.page(c.query);
    if (c.query && await page.evaluate(() => window.tintwave.renderer()) !== 'webgl') {
      t.skip('no WebGL in this browser');
      await page.close();
      return;
    }
    await startRun(page, { file: picture, args: c.options.join(' ') });
    await waitForShowing(page);
    for (let step = 0; step <= STEPS; step++) {
      if (step > 0) await press(page, 's');
      let drawn = await drawnScreen(page, step + 1, false);
      assert.equal(drawn.width, 640);
      assert.equal(drawn.height, expected.height);
      const want = createHash('sha256').update(expected.frames[step]).digest('hex');
      if (drawn.digest !== want) {
        drawn = await drawnScreen(page, step + 1, true);
        const at = drawn.pixels.findIndex((v, i) => v !== expected.frames[step][i]);
        assert.fail(`frame ${step}: first difference at pixel ${Math.floor(at / 4)} ` +
                    `(x ${Math.floor(at / 4) % 640}, y ${Math.floor(at / 2560)})`);
      }
    }
    await press(page, 'x');
    const end = await waitForEnd(page);
    assert.equal(end.status, 0);
    await page.close();
  });
}
