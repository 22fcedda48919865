// SPDX-License-Identifier: MIT
// The gallery, the page's front: a card for every sample with the facts the
// readers give and the manifest's credit, stills with the scene's own
// colours, nothing running at rest, one card playing at a time when pointed
// at or focused; on a phone two columns, a player as wide as the screen
// that a tap pauses and a swipe moves on, with a bar for fingers; and every
// control reached by the keyboard alone, its focus seen, its name in the
// accessibility tree. Screenshots at 1280 x 900 and 390 x 844 go to
// SHOTS_DIR.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { SHOTS_DIR, WEB_DIR, pageSession } from './support.mjs';

const session = pageSession();
before(async () => {
  await session.open();
  fs.mkdirSync(SHOTS_DIR, { recursive: true });
});
after(session.close);

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const DESKTOP = { width: 1280, height: 900 };
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };

// The gallery at viewport, its stills loaded; every call the page makes for
// a timer or an animation frame is counted from the start.
async function gallery(viewport) {
  const page = await session.chromium.browser.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(() => {
    const calls = { timers: 0, frames: 0 };
    window.counted = calls;
    for (const name of ['setTimeout', 'setInterval']) {
      const original = window[name];
      window[name] = function (...args) { calls.timers++; return original.apply(this, args); };
    }
    const frame = window.requestAnimationFrame;
    window.requestAnimationFrame = function (callback) { calls.frames++; return frame.call(this, callback); };
  });
  await page.goto(session.server.url + 'index.html');
  await page.waitForFunction(() => {
    const images = Array.from(document.querySelectorAll('#gallery-grid img'));
    return images.length > 0 && images.every((image) => image.complete && image.naturalWidth > 0);
  });
  return page;
}

const cards = (page) => page.$$eval('#gallery-grid a.card', (links) => links.map((link) => ({
  href: link.getAttribute('href'),
  name: link.querySelector('.card-name').textContent,
  facts: link.querySelector('.card-facts').textContent,
  credit: link.querySelector('.card-credit').textContent,
  still: [link.querySelector('img').naturalWidth, link.querySelector('img').naturalHeight],
})));

// Which card the thumbnail canvas plays in, once it shows: its index.
const playingCard = (page) => page.evaluate(() => {
  const canvases = document.querySelectorAll('#gallery-grid canvas');
  if (canvases.length !== 1 || canvases[0].hidden) return { count: canvases.length, at: -1 };
  return { count: 1, at: Number(canvases[0].closest('a.card').dataset.index) };
});

test('a card for every sample, with its size, ranges, day and credit; at rest nothing runs; one card plays at a time', async () => {
  const page = await gallery(DESKTOP);
  const shown = await cards(page);
  const drawn = fs.readdirSync(path.join(WEB_DIR, 'samples')).sort();
  assert.deepEqual(shown.map((c) => c.href.replace('?play=samples/', '')).sort(), drawn);
  // What the readers say of the samples (README's tables), and the credit
  // of the manifest: every one drawn by code here.
  const FACTS = [
    { file: 'harbour.lbm', facts: /^harbour\.lbm · 640 × 480 · 16 ranges$/ },
    { file: 'volcano.lbm', facts: /^volcano\.lbm · 320 × 200 · 6 ranges$/ },
    { file: 'valley.json', facts: /^valley\.json · 640 × 480 · 9 ranges follows the time of day$/ },
    { file: 'lake.bmp', facts: /^lake\.bmp · 320 × 400 · 1 range$/ },
  ];
  for (const f of FACTS) {
    const card = shown.find((c) => c.href === '?play=samples/' + f.file);
    assert.match(card.facts, f.facts);
  }
  for (const card of shown) {
    assert.equal(card.credit, 'The Tintwave developers, drawn by code · MIT', card.href);
    assert.ok(card.name.length > 0);
  }
  // Each still in its pixels' shape: 4:3 for all of these.
  for (const card of shown) assert.equal(card.still[0] * 3, card.still[1] * 4, `${card.href}: ${card.still}`);
  await page.screenshot({ path: path.join(SHOTS_DIR, 'gallery-1280x900.png') });

  // At rest: no timer, no animation frame, no animation, no program loaded.
  const rest = await page.evaluate(() => ({ ...window.counted }));
  await pause(1000);
  assert.deepEqual(await page.evaluate(() => ({ ...window.counted })), rest);
  assert.equal(await page.evaluate(() => document.getAnimations().length), 0);
  assert.equal(await page.evaluate(() => performance.getEntriesByType('resource')
    .some((r) => /\.wasm$/.test(r.name))), false);

  // Pointing at a card plays it in its card; pointing at another moves the
  // one thumbnail there; focusing a third plays that one.
  const harbour = shown.findIndex((c) => c.href.endsWith('harbour.lbm'));
  await page.hover(`a.card[data-index="${harbour}"] img`);
  await page.waitForFunction((i) => {
    const canvas = document.querySelector('#gallery-grid canvas');
    return canvas && !canvas.hidden && canvas.closest('a.card').dataset.index === String(i);
  }, {}, harbour);
  // The player's canvas at the harbour's time 0 is the still, pixel for
  // pixel: the exporter and the player show the same colours.
  const same = await page.evaluate(async (i) => {
    const image = document.querySelector(`a.card[data-index="${i}"] img`);
    const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const still = context.getImageData(0, 0, canvas.width, canvas.height).data;
    await window.tintwave.gallery.seek(0);
    const shown = await window.tintwave.gallery.pixels();
    if (shown.width !== canvas.width || shown.height !== canvas.height) return `${shown.width} x ${shown.height}`;
    const at = shown.pixels.findIndex((v, k) => v !== still[k]);
    return at < 0 ? true : `pixel ${at >> 2}`;
  }, harbour);
  assert.equal(same, true);
  const other = (harbour + 1) % shown.length;
  await page.hover(`a.card[data-index="${other}"] img`);
  await page.waitForFunction((i) => {
    const canvas = document.querySelector('#gallery-grid canvas');
    return canvas && !canvas.hidden && canvas.closest('a.card').dataset.index === String(i);
  }, {}, other);
  assert.deepEqual(await playingCard(page), { count: 1, at: other });
  await page.mouse.move(5, 5);
  await page.focus('a.card[data-index="2"]');
  await page.waitForFunction(() => {
    const canvas = document.querySelector('#gallery-grid canvas');
    return canvas && !canvas.hidden && canvas.closest('a.card').dataset.index === '2';
  });
  // Focus gone: the card stops, and the gallery is at rest again.
  await page.evaluate(() => document.activeElement.blur());
  await page.waitForFunction(() => document.querySelector('#gallery-grid canvas').hidden);
  await page.close();
});

test('on a phone: two columns, a player as wide as the screen, a tap pauses, a swipe goes on, a bar for fingers', async () => {
  const page = await gallery(PHONE);
  const columns = await page.$$eval('#gallery-grid a.card', (links) => new Set(links.map((l) => l.getBoundingClientRect().left)).size);
  assert.equal(columns, 2);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
  await page.screenshot({ path: path.join(SHOTS_DIR, 'gallery-390x844.png') });
  await page.tap('a.card[href$="harbour.lbm"]');
  await page.waitForFunction(() => window.tintwave.player && window.tintwave.player.ok);
  const box = await page.$eval('#player-screen', (c) => { const r = c.getBoundingClientRect(); return [r.width, r.height]; });
  assert.equal(box[0], 390);
  assert.equal(box[1], 390 * 3 / 4);
  await page.screenshot({ path: path.join(SHOTS_DIR, 'player-390x844.png') });
  // Every control of the bar is at least 44 px high, and none leaves the
  // screen.
  const controls = await page.$$eval('#player-bar button, #player-bar select, #player-bar input:not([type=text])',
    (all) => all.filter((c) => c.offsetParent).map((c) => {
      const r = c.getBoundingClientRect();
      return { id: c.id || c.textContent, height: r.height, right: r.right };
    }));
  for (const c of controls) {
    assert.ok(c.height >= 44, `${c.id}: ${c.height} px high`);
    assert.ok(c.right <= 390, `${c.id}: ends at ${c.right}`);
  }
  const state = () => page.evaluate(() => window.tintwave.player.state());
  assert.equal((await state()).paused, false);
  await page.touchscreen.tap(195, 300);
  await page.waitForFunction(async () => (await window.tintwave.player.state()).paused);
  await page.touchscreen.tap(195, 300);
  await page.waitForFunction(async () => !(await window.tintwave.player.state()).paused);
  // A swipe to the left: the next scene of the gallery.
  await page.touchscreen.touchStart(300, 300);
  await page.touchscreen.touchMove(200, 305);
  await page.touchscreen.touchMove(100, 310);
  await page.touchscreen.touchEnd();
  await page.waitForFunction(() => window.tintwave.player.name === 'fairground.lbm' && window.tintwave.player.ok);
  await page.close();
});

// The accessibility tree's interactive nodes without a name.
function unnamed(node, found = []) {
  const ROLES = ['button', 'link', 'slider', 'combobox', 'textbox', 'checkbox', 'menuitem', 'tab'];
  if (ROLES.includes(node.role) && !(node.name && node.name.trim())) found.push(node.role);
  for (const child of node.children || []) unnamed(child, found);
  return found;
}

test('the keyboard alone reaches every control, each focus seen and each control named', async () => {
  const page = await gallery(DESKTOP);
  // Tab from the start: the file button, the studio, the viewer, then the
  // cards, the first a world.
  const focusSeen = () => page.evaluate(() => {
    const element = document.activeElement;
    const style = getComputedStyle(element.matches('input[type=file]') ? element.parentElement : element);
    return { id: element.id || element.getAttribute('href') || element.tagName,
             seen: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
  });
  const order = [];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('Tab');
    const focus = await focusSeen();
    assert.ok(focus.seen, `no focus to see on ${focus.id}`);
    order.push(focus.id);
  }
  assert.deepEqual(order.slice(0, 3), ['gallery-file', 'to-studio', 'to-viewer']);
  assert.equal(order[3], '?play=samples/valley.json');
  assert.deepEqual(unnamed(await page.accessibility.snapshot()), []);
  const cardName = await page.evaluate(() => document.activeElement.querySelector('.card-name').textContent);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.tintwave.player && window.tintwave.player.ok);
  // The player's bar: every control in turn, its focus seen.
  const bar = [];
  for (let i = 0; i < 14; i++) {
    await page.keyboard.press('Tab');
    if (!await page.evaluate(() => document.activeElement.closest('#player-bar') !== null)) break;
    const focus = await focusSeen();
    assert.ok(focus.seen, `no focus to see on ${focus.id}`);
    bar.push(focus.id);
  }
  for (const id of ['player-back', 'player-pause', 'player-blend', 'player-slower', 'player-faster',
                    'player-time', 'player-pace', 'player-edit', 'player-fullscreen', 'player-share', 'player-help']) {
    assert.ok(bar.includes(id), `${id} not reached: ${bar}`);
  }
  const tree = await page.accessibility.snapshot();
  assert.deepEqual(unnamed(tree), []);
  const names = [];
  (function walk(node) { names.push(`${node.role}:${node.name}`); (node.children || []).forEach(walk); })(tree);
  for (const want of ['button:Pause', 'button:Blend', 'button:Slower', 'button:Faster', 'slider:Time of day',
                      'combobox:The day\'s pace', 'button:Edit', 'button:Full screen', 'button:Share', 'button:Keys',
                      'button:Back to the gallery']) {
    assert.ok(names.includes(want), `${want} is not in the accessibility tree`);
  }
  // ? shows the keys of the players' table; Esc closes it, and Esc again
  // goes back to the gallery, to the card it came from.
  await page.keyboard.press('?');
  await page.waitForFunction(() => document.getElementById('player-keys').open);
  const rows = await page.$$eval('#player-key-list tr', (all) => all.map((r) => r.textContent));
  for (const want of ['N, Page Down', 'Space', 'B', '+', '.', 'W', 'T', 'F', 'Q, Esc']) {
    assert.ok(rows.some((r) => r.startsWith(want)), `no row for ${want}: ${rows}`);
  }
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('player-keys').open);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('gallery-room').hidden);
  assert.equal(await page.evaluate(() => document.activeElement.querySelector('.card-name').textContent), cardName);
  await page.close();
});
