// SPDX-License-Identifier: MIT
// The gallery, the page's front: a card for every sample of gallery.json
// (the samples' manifest, with what the readers say of each, written at
// build time), each with its still picture (made by the exporter, so its
// colours are the scene's own), its title and file name, its size, its
// ranges, a mark when it follows the time of day, and its artist and
// licence. Pointing at a card, or focusing it, plays that scene in its
// card, one at a time, in the one thumbnail canvas the worker draws; at
// rest the gallery runs nothing at all. A card opens the player; a file
// picked or dropped plays there too.
import { askScene, closeScene, fetchSample, giveCanvas, openScene } from './page_scenes.js';

const room = document.getElementById('gallery-room');
const grid = document.getElementById('gallery-grid');
const notice = document.getElementById('notice');
const fileInput = document.getElementById('gallery-file');

let router = null;
let active = false;

// The samples, in the gallery's order, fetched once.
let listing = null;
export function galleryPieces() {
  if (!listing) {
    listing = fetch('gallery.json').then((response) => {
      if (!response.ok) throw new Error('The page cannot load gallery.json.');
      return response.json();
    }).then((gallery) => gallery.pieces);
    listing.catch(() => { listing = null; });
  }
  return listing;
}

// The scene options that start a piece at the moment its still shows.
export function momentWords(piece) {
  const words = [];
  for (const [key, value] of Object.entries(piece.moment || {})) words.push('--' + key, String(value));
  return words;
}

export function playAddress(path) { return '?play=' + path; }

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

function card(piece, index) {
  const item = element('li');
  const link = element('a', 'card');
  link.href = playAddress(piece.path);
  link.dataset.index = String(index);
  const thumb = element('span', 'thumb');
  thumb.style.aspectRatio = `${piece.still.width} / ${piece.still.height}`;
  const image = element('img');
  image.src = piece.still.src;
  image.width = piece.still.width;
  image.height = piece.still.height;
  image.alt = '';
  image.decoding = 'async';
  thumb.append(image);
  const text = element('span', 'card-text');
  text.append(element('span', 'card-name', piece.title));
  const ranges = `${piece.ranges} ${piece.ranges === 1 ? 'range' : 'ranges'}`;
  const facts = element('span', 'card-facts', `${piece.file} · ${piece.width} × ${piece.height} · ${ranges}`);
  if (piece.day) facts.append(' ', element('span', 'badge', 'follows the time of day'));
  text.append(facts);
  const credit = element('span', 'card-credit', `${piece.artist} · ${piece.licence}`);
  credit.title = `Drawn by ${piece.source}`;
  text.append(credit);
  link.append(thumb, text);
  item.append(link);
  return item;
}

// ---- A card playing ----

let thumbCanvas = null;
let playing = null;   // the card whose scene plays, or null
// Set while the page itself puts the focus back on a card (coming back
// from the player): that focus plays nothing, so the gallery is at rest.
let quietFocus = false;

async function play(link) {
  if (playing === link || !active) return;
  stop();
  playing = link;
  const piece = (await galleryPieces())[Number(link.dataset.index)];
  if (playing !== link) return;
  if (!thumbCanvas) {
    thumbCanvas = document.createElement('canvas');
    thumbCanvas.id = 'thumb-screen';
    thumbCanvas.setAttribute('aria-hidden', 'true');
    giveCanvas('thumb', thumbCanvas);
  }
  thumbCanvas.hidden = true;
  link.querySelector('.thumb').append(thumbCanvas);
  let bytes;
  try {
    bytes = await fetchSample(piece.path);
  } catch {
    return;   // the still stays
  }
  if (playing !== link) return;
  openScene('thumb', piece.file, bytes, momentWords(piece), {
    opened(m) { if (m.ok && playing === link) thumbCanvas.hidden = false; },
    state() {},
  });
}

function stop() {
  if (!playing) return;
  playing = null;
  closeScene();
  if (thumbCanvas) thumbCanvas.hidden = true;
}

function cardOf(event) { return event.target.closest && event.target.closest('a.card'); }

// A mouse or pen pointing at a card plays it; a touch opens it instead.
grid.addEventListener('pointerover', (event) => {
  const link = cardOf(event);
  if (link && event.pointerType !== 'touch') play(link);
});
grid.addEventListener('pointerout', (event) => {
  const link = cardOf(event);
  if (link && link === playing && !link.contains(event.relatedTarget) && document.activeElement !== link) stop();
});
grid.addEventListener('focusin', (event) => {
  const link = cardOf(event);
  if (link && !quietFocus) play(link);
});
grid.addEventListener('focusout', (event) => {
  const link = cardOf(event);
  if (link && link === playing && !link.matches(':hover')) stop();
});

fileInput.addEventListener('change', () => {
  if (fileInput.files.length) {
    const file = fileInput.files[0];
    fileInput.value = '';
    router.playFile(file);
  }
});

// ---- The room ----

let built = false;
async function build() {
  if (built) return;
  built = true;
  try {
    const pieces = await galleryPieces();
    grid.replaceChildren(...pieces.map(card));
  } catch (error) {
    built = false;
    say(error.message);
  }
}

function say(line) {
  notice.textContent = line || '';
  notice.hidden = !line;
}

// Shows the gallery, with the one line a refused address gets (or none),
// the card of the scene last played focused.
async function enter(params, page, line, lastPath) {
  router = page;
  active = true;
  // For scripts: the thumbnail playing, held at a scene time (in
  // nanoseconds), and its canvas's pixels.
  window.tintwave.gallery = {
    seek: (ns) => askScene({ type: 'seek', ns }),
    pixels: () => askScene({ type: 'pixels' }),
  };
  say(line);
  await build();
  if (!active) return;
  const back = lastPath && grid.querySelector(`a.card[href="${CSS.escape(playAddress(lastPath))}"]`);
  if (back) {
    quietFocus = true;
    back.focus({ focusVisible: true });
    quietFocus = false;
  }
}

function leave() {
  active = false;
  stop();
  say('');
}

export const galleryRoom = {
  name: 'gallery',
  element: room,
  title: 'Tintwave',
  // The front: every address that no other room takes.
  takes: () => true,
  enter,
  leave,
  dropped: (file) => router.playFile(file),
};
