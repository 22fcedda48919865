// SPDX-License-Identifier: MIT
// The player room: a card opens it on its scene with the bar, which hides
// 2 s after the last move and comes back on one; the players' keys; a world
// moved by its time slider and its day's pace; Share's link opens on the
// same moment; the browser's Back goes from room to room; and a link the
// player cannot play gets one line and the gallery. Screenshots at
// 1280 x 900 and 390 x 844 go to SHOTS_DIR.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { SHOTS_DIR, pageSession } from './support.mjs';

const session = pageSession();
before(async () => {
  await session.open();
  fs.mkdirSync(SHOTS_DIR, { recursive: true });
});
after(session.close);

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const DESKTOP = { width: 1280, height: 900 };
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };

async function open(query, viewport = DESKTOP) {
  const page = await session.chromium.browser.newPage();
  await page.setViewport(viewport);
  await page.goto(session.server.url + 'index.html' + query);
  return page;
}

const playing = (page, name) => page.waitForFunction(
  (n) => window.tintwave.player && window.tintwave.player.name === n && window.tintwave.player.ok, {}, name);
const state = (page) => page.evaluate(() => window.tintwave.player.state());
const room = (page) => page.evaluate(() => ['gallery', 'player', 'viewer'].find(
  (r) => !document.getElementById(r + '-room').hidden));
const address = (page) => { const url = new URL(page.url()); return url.pathname.replace(/.*\//, '') + url.search; };
const barHidden = (page) => page.$eval('#player-bar', (bar) => getComputedStyle(bar).opacity === '0');

test('a card opens the player with its bar, which hides after 2 s still and comes back on a move; the players\' keys', async () => {
  const page = await open('');
  await page.waitForSelector('a.card[href$="harbour.lbm"]');
  await page.click('a.card[href$="harbour.lbm"]');
  await playing(page, 'harbour.lbm');
  assert.equal(address(page), 'index.html?play=samples/harbour.lbm');
  assert.equal(await page.$eval('#player-name', (n) => n.textContent), 'Harbour in the rain');
  assert.equal(await page.$eval('#player-day', (d) => d.hidden), true, 'a scene without a day has no slider');
  // The scene as large as the window holds it, in its 4:3 shape.
  const box = await page.$eval('#player-screen', (c) => { const r = c.getBoundingClientRect(); return [r.width, r.height]; });
  assert.deepEqual(box, [1200, 900]);
  await page.mouse.move(600, 400);
  assert.equal(await barHidden(page), false);
  await page.screenshot({ path: path.join(SHOTS_DIR, 'player-1280x900.png') });
  await page.waitForFunction(() => document.getElementById('player-room').classList.contains('idle'), { timeout: 4000 });
  await pause(400);
  assert.equal(await barHidden(page), true);
  await page.mouse.move(610, 420);
  await page.waitForFunction(() => getComputedStyle(document.getElementById('player-bar')).opacity === '1');

  // The showing's own keys, and the bar's buttons do the same.
  await page.keyboard.press('Space');
  await page.waitForFunction(async () => (await window.tintwave.player.state()).paused);
  assert.equal(await page.$eval('#player-pause', (b) => b.getAttribute('aria-pressed')), 'true');
  await page.click('#player-pause');
  await page.waitForFunction(async () => !(await window.tintwave.player.state()).paused);
  await page.keyboard.press('b');
  await page.keyboard.press('+');
  await page.click('#player-faster');
  await page.waitForFunction(async () => (await window.tintwave.player.state()).speed[0] === 25);
  const shown = await state(page);
  assert.deepEqual([shown.blend, shown.speed], [true, [25, 16]]);
  assert.equal(await page.$eval('#player-speed', (o) => o.textContent), '× 1.56');
  // N and P go through the gallery, the speed and blend kept, the address
  // following; Page Down is N.
  await page.keyboard.press('n');
  await playing(page, 'fairground.lbm');
  assert.equal(address(page), 'index.html?play=samples/fairground.lbm&args=--blend%20--speed%201.5625');
  assert.deepEqual([(await state(page)).blend, (await state(page)).speed], [true, [25, 16]]);
  await page.keyboard.press('PageDown');
  await playing(page, 'volcano.lbm');
  await page.keyboard.press('p');
  await playing(page, 'fairground.lbm');
  // A number picks that one of the gallery; F is full screen, and F again
  // a window.
  await page.keyboard.press('2');
  await playing(page, 'harbour.lbm');
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById('player-room'));
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement === null);
  // Esc: back to the gallery, which came before, by the browser's Back.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('gallery-room').hidden);
  assert.equal(address(page), 'index.html');
  assert.equal(await page.evaluate(() => window.tintwave.player.playing), false);
  await page.close();
});

test('Back goes from room to room, and Forward again', async () => {
  const page = await open('');
  await page.waitForSelector('a.card[href$="volcano.lbm"]');
  await page.click('a.card[href$="volcano.lbm"]');
  await playing(page, 'volcano.lbm');
  await page.goBack();
  await page.waitForFunction(() => !document.getElementById('gallery-room').hidden);
  assert.equal(await page.evaluate(() => window.tintwave.player.playing), false);
  await page.goForward();
  await playing(page, 'volcano.lbm');
  await page.click('#player-back');
  await page.waitForFunction(() => !document.getElementById('gallery-room').hidden);
  await page.click('#to-viewer');
  await page.waitForFunction(() => window.tintwave.run && window.tintwave.run.showing);
  assert.equal(await room(page), 'viewer');
  assert.equal(address(page), 'index.html?viewer');
  await page.goBack();
  await page.waitForFunction(() => !document.getElementById('gallery-room').hidden);
  // Leaving the viewer's room ended its showing.
  await page.waitForFunction(() => window.tintwave.run.done);
  assert.equal(await room(page), 'gallery');
  await page.close();
});

// The slider as a drag leaves it: the time of day in minutes.
async function slide(page, minutes) {
  await page.$eval('#player-time', (slider, m) => {
    slider.value = String(m);
    slider.dispatchEvent(new Event('input', { bubbles: true }));
    slider.dispatchEvent(new Event('change', { bubbles: true }));
  }, minutes);
  await page.waitForFunction((m) => window.tintwave.player.state().then(
    (s) => Math.abs(s.dayNs % 86400e9 - m * 60e9) < 60e9), {}, minutes);
}

// The world at dawn and at night by its slider, in the viewport: a
// screenshot of each, and the canvas's pixels.
async function worldByItsSlider(viewport) {
  const page = await open('?play=samples/valley.json&args=--seed%207', viewport);
  await playing(page, 'valley.json');
  assert.equal(await page.$eval('#player-day', (d) => d.hidden), false);
  const shots = [];
  for (const [minutes, name] of [[6 * 60 + 15, 'dawn'], [22 * 60, 'night']]) {
    await slide(page, minutes);
    assert.equal(await page.$eval('#player-clock', (c) => c.textContent),
                 `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`);
    await page.mouse.move(200 + shots.length, 300);
    await page.screenshot({ path: path.join(SHOTS_DIR, `world-${name}-${viewport.width}x${viewport.height}.png`) });
    shots.push(await page.evaluate(async () => Array.from((await window.tintwave.player.pixels()).pixels)));
  }
  assert.notDeepEqual(shots[0], shots[1], 'dawn and night look alike');
  return page;
}

test('a world: its slider sets the time of day, its pace is chosen, and Share\'s link opens on the same moment', async () => {
  await (await worldByItsSlider(PHONE)).close();
  const page = await worldByItsSlider(DESKTOP);
  // The day's pace: a day in ten minutes, as the select says.
  await page.select('#player-pace', '600');
  await page.waitForFunction(async () => (await window.tintwave.player.state()).dayLength === 600);
  // Blend and pause, then Share: the link holds the time, the pace, the
  // plan's seed and the options.
  await slide(page, 13 * 60 + 30);
  await page.keyboard.press('b');
  await page.keyboard.press('Space');
  await page.waitForFunction(async () => (await window.tintwave.player.state()).paused);
  const at = await state(page);
  await page.click('#player-share');
  await page.waitForFunction(() => document.getElementById('player-link').value !== '');
  const link = await page.$eval('#player-link', (field) => field.value);
  const url = new URL(link);
  assert.equal(url.searchParams.get('play'), 'samples/valley.json');
  assert.match(url.searchParams.get('time'), /^13:3\d:\d\d$/);
  assert.equal(url.searchParams.get('day-length'), '600');
  assert.equal(url.searchParams.get('args'), '--blend --seed 7');
  await page.close();

  const shared = await open(url.search);
  await playing(shared, 'valley.json');
  const again = await state(shared);
  const dayOf = (s) => ((s.dayNs % 86400e9) + 86400e9) % 86400e9;
  const shift = dayOf(again) - Math.floor(dayOf(at) / 1e9) * 1e9;
  // The same second of the day, at most the few seconds the link took to
  // open later at a day in ten minutes (144 s of day a second).
  assert.ok(shift >= 0 && shift < 20 * 144e9, `${shift / 1e9} s of day after the shared moment`);
  assert.deepEqual([again.blend, again.dayLength, again.seed], [true, 600, '7']);
  await shared.close();
});

test('a link the player cannot play gets one line and shows the gallery', async () => {
  const CASES = [
    { query: '?play=samples/nothere.lbm', line: /^There is no samples\/nothere\.lbm on this page\.$/ },
    { query: '?play=samples/valley.json&time=25:00',
      line: /^valley\.json: --time takes a time of day HH:MM or HH:MM:SS, not 25:00$/ },
    { query: '?play=samples/harbour.lbm&args=-k', line: /^harbour\.lbm: A scene takes --blend, .*, not -k$/ },
    { query: '?play=samples/harbour.lbm&time=07:00',
      line: /^harbour\.lbm: --time does not apply: the scene does not follow the time of day$/ },
    { query: '?play=../index.html', line: /only the page's own samples/ },
    { query: '?play=https://example.invalid/samples/x.lbm', line: /only the page's own samples/ },
    { query: '?file=mine.lbm', line: /^mine\.lbm is a file of your own, which the page does not keep/ },
  ];
  for (const c of CASES) {
    const page = await open(c.query);
    await page.waitForFunction(() => !document.getElementById('notice').hidden);
    assert.match(await page.$eval('#notice', (n) => n.textContent), c.line, c.query);
    assert.equal(await room(page), 'gallery', c.query);
    assert.equal(address(page), 'index.html', c.query);
    await page.waitForSelector('a.card');
    assert.equal(await page.evaluate(() => !window.tintwave.player || !window.tintwave.player.playing), true);
    await page.close();
  }
});
