// SPDX-License-Identifier: MIT
// Keys in the page: the codes a key gives the program, what ends a showing
// and what does not, and keys the program takes do not move the page.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { pageSession, press, startRun, waitForEnd, waitForShowing } from './support.mjs';

const session = pageSession();
before(session.open);
after(session.close);

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const runState = (page) => page.evaluate(() => ({ done: window.tintwave.run.done,
                                                   showing: window.tintwave.run.showing !== null,
                                                   uploads: window.tintwave.run.uploads }));

test('at the prompt a modifier alone gives nothing and an extended key does not end the showing; Esc ends it', async () => {
  const page = await session.page();
  await startRun(page, { sample: 'samples/lake.bmp', args: '-i' });
  await page.waitForFunction(() => document.getElementById('console').textContent.includes('Press <key>'));
  await press(page, 'Shift');
  await press(page, 'Control');
  await pause(300);
  assert.deepEqual(await runState(page), { done: false, showing: false, uploads: 0 });
  await press(page, 'ArrowUp');
  await waitForShowing(page);
  // The showing runs on: frames keep coming.
  await page.waitForFunction(() => window.tintwave.run.uploads > 5);
  assert.equal((await runState(page)).done, false);
  // Keys the program takes do not scroll the page.
  for (const key of ['Space', 'ArrowDown', 'PageDown', 'End']) {
    await page.keyboard.press(key);
  }
  await page.keyboard.press('Escape');
  const end = await waitForEnd(page);
  assert.equal(end.status, 0);
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  await page.close();
});

test('in step mode s steps, a cursor key and S end the showing', async () => {
  const CASES = [{ key: 'S', shift: true }, { key: 'ArrowRight' }];
  for (const c of CASES) {
    const page = await session.page();
    await startRun(page, { sample: 'samples/plasma.bmp', args: '-k' });
    await waitForShowing(page);
    await press(page, 's');
    await page.waitForFunction(() => window.tintwave.run.uploads === 2);
    await press(page, 's');
    await page.waitForFunction(() => window.tintwave.run.uploads === 3);
    if (c.shift) {
      await page.keyboard.down('Shift');
      await page.keyboard.press('KeyS');
      await page.keyboard.up('Shift');
    } else {
      await press(page, c.key);
    }
    await waitForEnd(page);
    assert.equal(await page.evaluate(() => window.tintwave.run.uploads), 3, c.key);
    await page.close();
  }
});

test('the page gives the program the PC codes of its keys', async () => {
  const page = await session.page();
  // The codes queued for a run that waits at the report's prompt.
  await startRun(page, { sample: 'samples/lake.bmp', args: '-i' });
  await page.waitForFunction(() => document.getElementById('console').textContent.includes('Press <key>'));
  const codes = await page.evaluate(() => {
    const keys = ['Enter', 'Escape', 'Backspace', 'Tab', 'a', 'Z', 'F1', 'F10', 'ArrowLeft', 'Delete', 'Shift', 'Alt',
                  { key: 'c', ctrlKey: true }, { key: '@', ctrlKey: true, altKey: true }, { key: 'x', altKey: true }];
    const run = window.tintwave.run;
    const seen = [];
    const saved = run.wakeFor;
    run.wakeFor = () => {};
    for (const key of keys) {
      run.keys.length = 0;
      const init = typeof key === 'string' ? { key } : key;
      document.getElementById('screen').dispatchEvent(new KeyboardEvent('keydown', { ...init, bubbles: true, cancelable: true }));
      seen.push([typeof key === 'string' ? key : JSON.stringify(key), ...run.keys]);
    }
    run.keys.length = 0;
    run.wakeFor = saved;
    return seen;
  });
  assert.deepEqual(codes, [['Enter', 13], ['Escape', 27], ['Backspace', 8], ['Tab', 9], ['a', 97], ['Z', 90],
                           ['F1', 0, 0x3b], ['F10', 0, 0x44], ['ArrowLeft', 0, 0x4b], ['Delete', 0, 0x53],
                           ['Shift'], ['Alt'], ['{"key":"c","ctrlKey":true}', 3],
                           ['{"key":"@","ctrlKey":true,"altKey":true}', 64], ['{"key":"x","altKey":true}']]);
  await page.click('#stop');
  await waitForEnd(page);
  await page.close();
});

test('on a touch screen a tap ends a showing as a key does; Full screen shows the screen alone', async () => {
  const page = await session.page();
  await page.setViewport({ width: 375, height: 667, isMobile: true, hasTouch: true });
  await startRun(page, { sample: 'samples/waterfall.bmp', args: '' });
  await waitForShowing(page);
  // The screen fits the narrow page: no sideways scrolling.
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
  await page.click('#fullscreen');
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById('stage'));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  await page.tap('#screen');
  const end = await waitForEnd(page);
  assert.equal(end.status, 0);
  await page.close();
});
