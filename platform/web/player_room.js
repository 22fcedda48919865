// SPDX-License-Identifier: MIT
// The player: one scene as large as the window holds it, in its pixels'
// shape, played by the scene player in the screen worker, with a slim bar
// over it (its name; pause, blend and speed; for a scene that follows the
// time of day a slider of the day and its pace; full screen; Share, a link
// to this moment; the keys) that hides 2 s after the last move and comes
// back on a move or a tap. The keys are the players' table's, as the scene
// player reads it: the showing's own go to it, and next, previous, a pick,
// full screen and the end are done here. A tap pauses, a swipe goes through
// the gallery.
//
// Its address is ?play=samples/NAME with the scene options of a link
// (args=, time=, day-length=); a file of the person's own is ?file=NAME
// while the page holds it. An address it cannot play sends the page to the
// gallery with one line saying why.
import { baseName, closeScene, currentToken, dayTime, fetchSample, giveCanvas, keyCodes, keyTable,
         linkCommandLine, openScene, askScene, reserveScene, sendKey, setDay, setPace, setTicks,
         splitCommandLine } from './page_scenes.js';
import { galleryPieces, playAddress } from './gallery_room.js';

// The page's own samples: the only scenes an address can name.
const SAMPLE_PATH = /^samples\/[A-Za-z0-9_-]+\.(lbm|ilbm|iff|pbm|json|bmp|gif|png)$/;
// The options of a scene that follows the time of day: they do not apply
// to any other.
const DAY_OPTIONS = ['--time', '--day-length', '--seed', '--mode'];
// No reader works with more than this, so no longer file is read in.
const MAX_SCENE_FILE = 64 * 1024 * 1024;
// The bar hides after this long without a move.
const BAR_IDLE_MS = 2000;
// A line of the page's own (Share's) stays as long as the showing's do.
const LINE_MS = 2000;
// A touch that moves this far sideways, more than up or down, is a swipe.
const SWIPE_PX = 50;
// The time slider counts minutes; its end, 24:00, is the day's last second.
const SLIDER_END = 1440;

const room = document.getElementById('player-room');
const screen = document.getElementById('player-screen');
const bar = document.getElementById('player-bar');
const lineBox = document.getElementById('player-line');
const nameBox = document.getElementById('player-name');
const pauseButton = document.getElementById('player-pause');
const blendButton = document.getElementById('player-blend');
const speedBox = document.getElementById('player-speed');
const dayBox = document.getElementById('player-day');
const slider = document.getElementById('player-time');
const clock = document.getElementById('player-clock');
const paceSelect = document.getElementById('player-pace');
const shareBox = document.getElementById('player-shared');
const linkField = document.getElementById('player-link');
const keysDialog = document.getElementById('player-keys');
const keyList = document.getElementById('player-key-list');

let router = null;
let active = false;
let keys = null;        // the players' table: {codes, scans}
let held = null;        // a file of the person's own, while the page holds it
// The scene shown: its name (the file's), title, sample path (null for a
// file), place in the gallery (-1 for none), whether the player has opened
// it and plays it, and its last state from the worker.
let shown = null;
let idleTimer = 0;
let pageLineTimer = 0;
let pageLine = '';
let sliding = false;

// Nine decimal places, as the scene options' numbers take them.
const PLACES = 1000000000n;

// ---- Opening ----

async function open(source, words, fromLink) {
  const token = reserveScene();
  shown = { name: source.name, title: source.title || source.name, path: source.path || null,
            index: source.index ?? -1, opened: false, ok: false, playing: true, state: null, token };
  window.tintwave.player = playerApi();
  nameBox.textContent = shown.title;
  document.title = shown.title + ' · Tintwave';
  dayBox.hidden = true;
  shareBox.hidden = true;
  if (shown.path) router.played(shown.path);
  let bytes;
  try {
    bytes = await source.read();
  } catch (error) {
    if (token === currentToken() && active) refuse(error.message);
    return;
  }
  if (token !== currentToken() || !active) return;
  const opening = shown;
  openScene('player', source.name, bytes, words, {
    opened(m) {
      if (shown !== opening) return;
      shown.opened = true;
      shown.ok = m.ok;
      if (!m.ok) {
        shown.playing = false;
        refuse(`${m.name}: ${m.message.split('\n')[0]}`);
        return;
      }
      // Options of the time of day on a scene without one do not apply.
      const stray = fromLink && !m.hasDay && words.find((w) => DAY_OPTIONS.includes(w));
      if (stray) {
        shown.playing = false;
        closeScene();
        refuse(`${m.name}: ${stray} does not apply: the scene does not follow the time of day`);
        return;
      }
      screen.style.setProperty('--ratio', `${m.width * m.shapeX} / ${m.height * m.shapeY}`);
      showState(m);
      // The worker tells each minute after an open; the bar may be hidden.
      if (room.classList.contains('idle')) setTicks(false);
    },
    state(m) { if (shown === opening) showState(m); },
  });
}

function refuse(line) {
  if (shown) shown.playing = false;
  router.toGallery(line);
}

function sampleSource(path, index, title) {
  return { name: baseName(path), title, path, index, read: () => fetchSample(path) };
}

function fileSource(file) {
  return { name: file.name, title: file.name, read: async () => {
    if (file.size > MAX_SCENE_FILE) throw new Error(file.name + ': too large for a scene (above 64 MiB)');
    return new Uint8Array(await file.arrayBuffer());
  } };
}

// Where a sample stands in the gallery, and its title.
async function placeOf(path) {
  try {
    const pieces = await galleryPieces();
    const index = pieces.findIndex((p) => p.path === path);
    return { index, title: index >= 0 ? pieces[index].title : baseName(path) };
  } catch {
    return { index: -1, title: baseName(path) };
  }
}

// ---- The next one ----

// The options that carry over to the next scene, as the host's player
// carries them: the speed and blend, and the day where it stands.
function carriedWords() {
  const state = shown && shown.state;
  if (!state) return [];
  const words = showingWords(state);
  if (state.hasDay) words.push(...dayWords(state));
  return words;
}

function showingWords(state) {
  const words = [];
  if (state.blend) words.push('--blend');
  if (state.speed[0] !== state.speed[1]) words.push('--speed', decimal(state.speed[0], state.speed[1]));
  return words;
}

function dayWords(state) {
  const words = ['--time', dayTime(state.dayNs, true), '--day-length', String(state.dayLength)];
  if (state.seed) words.push('--seed', state.seed);
  if (state.mode) words.push('--mode', quoted(state.mode));
  return words;
}

function quoted(word) { return /\s/.test(word) ? `"${word}"` : word; }

// num / den as a decimal of at most nine places (what the options take),
// rounded to the nearest.
function decimal(num, den) {
  const n = BigInt(num);
  const d = BigInt(den);
  const scaled = (n * PLACES * 2n + d) / (2n * d);
  const whole = scaled / PLACES;
  const fraction = String(scaled % PLACES).padStart(9, '0').replace(/0+$/, '');
  return fraction ? `${whole}.${fraction}` : String(whole);
}

async function step(by) {
  const pieces = await galleryPieces();
  if (!active || pieces.length === 0) return;
  const at = shown ? shown.index : -1;
  const next = at < 0 ? (by > 0 ? 0 : pieces.length - 1) : (at + by + pieces.length) % pieces.length;
  playPiece(pieces, next);
}

function playPiece(pieces, index) {
  const piece = pieces[index];
  const words = carriedWords();
  const state = shown && shown.state;
  const args = state ? showingWords(state) : [];
  router.rename(playAddress(piece.path) + (args.length ? '&args=' + encodeURIComponent(args.join(' ')) : ''));
  open(sampleSource(piece.path, index, piece.title), words, false);
}

// ---- The bar ----

function showState(state) {
  shown.state = state;
  pauseButton.setAttribute('aria-pressed', String(state.paused));
  pauseButton.textContent = state.paused ? 'Play' : 'Pause';
  blendButton.setAttribute('aria-pressed', String(state.blend));
  speedBox.textContent = '× ' + Number((state.speed[0] / state.speed[1]).toFixed(2));
  dayBox.hidden = !state.hasDay;
  if (state.hasDay) {
    const time = dayTime(state.dayNs);
    clock.textContent = time;
    if (!sliding) {
      const seconds = ((Math.floor(state.dayNs / 1e9) % 86400) + 86400) % 86400;
      slider.value = String(Math.floor(seconds / 60));
      slider.setAttribute('aria-valuetext', time);
    }
    const length = String(state.dayLength);
    if (![...paceSelect.options].some((o) => o.value === length)) {
      paceSelect.add(new Option(`A day in ${state.dayLength} s`, length));
    }
    paceSelect.value = length;
  }
  showLine();
}

// The showing's line (what a key changed), or the page's own.
function showLine() {
  const line = pageLine || (shown && shown.state && shown.state.line) || '';
  if (lineBox.textContent !== line) lineBox.textContent = line;
}

function say(line) {
  pageLine = line;
  clearTimeout(pageLineTimer);
  pageLineTimer = setTimeout(() => { pageLine = ''; showLine(); }, LINE_MS);
  showLine();
}

// The bar and the pointer come back with a move, and go 2 s after the last.
// The bar's clock follows a running day while it shows; hidden, it asks the
// worker for no news of each minute (each costs the page's thread a frame).
function wake() {
  if (room.classList.contains('idle')) setTicks(true);
  room.classList.remove('idle');
  clearTimeout(idleTimer);
  idleTimer = setTimeout(() => {
    room.classList.add('idle');
    setTicks(false);
  }, BAR_IDLE_MS);
}

// The code the table binds to an action, for the bar's buttons.
function codeOf(action) {
  if (!keys) return 0;
  const code = Object.keys(keys.codes).find((c) => keys.codes[c] === action);
  return code ? Number(code) : 0;
}
function act(action) {
  const code = codeOf(action);
  if (code) sendKey(code);
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (room.requestFullscreen) {
    room.requestFullscreen().catch(() => {});
  }
}

// A link to the scene at this moment: its time of day, the day's pace and
// plan, and its speed and blend.
export function shareLink(state) {
  const part = (v) => encodeURIComponent(v).replace(/%2F/g, '/').replace(/%3A/g, ':');
  let query = '?play=' + part(shown.path);
  const args = showingWords(state);
  if (state.hasDay) {
    query += '&time=' + part(dayTime(state.dayNs, true)) + '&day-length=' + state.dayLength;
    if (state.seed) args.push('--seed', state.seed);
    if (state.mode) args.push('--mode', quoted(state.mode));
  }
  if (args.length) query += '&args=' + part(args.join(' '));
  return location.origin + location.pathname + query;
}

async function share() {
  if (!shown || !shown.ok) return;
  if (!shown.path) {
    say('A file of your own cannot be shared: only the page\'s samples can');
    return;
  }
  const link = shareLink(await askScene({ type: 'state' }));
  linkField.value = link;
  shareBox.hidden = false;
  linkField.select();
  try {
    await navigator.clipboard.writeText(link);
    say('Link copied');
  } catch {
    say('Copy the link below');
  }
}

// The keys of the codes and scan codes, as a keyboard names them: the
// characters first, then Esc; Ctrl with a key stays the browser's here.
function keyNames(codes, scans) {
  const NAMED = { 32: 'Space', 27: 'Esc' };
  const SCANS = { 0x49: 'Page Up', 0x51: 'Page Down' };
  const names = [];
  const order = (code) => (code < 32 ? code + 256 : code);
  for (const code of [...codes].sort((a, b) => order(a) - order(b))) {
    if (code < 32 && !NAMED[code]) continue;
    const name = NAMED[code] || String.fromCharCode(code).toUpperCase();
    if (!names.includes(name)) names.push(name);
  }
  for (const scan of scans) names.push(SCANS[scan] || `scan code ${scan}`);
  return names;
}

// What each of the table's actions does here.
const ACTION_WORDS = {
  next: 'The next scene of the gallery', previous: 'The one before', pick: 'That scene of the gallery',
  pause: 'Pause, go on', blend: 'Blend on, off', faster: '1.25 times faster (up to 8)',
  slower: '1.25 times slower (down to 1/8)', fullscreen: 'Full screen, or back', end: 'Back to the gallery',
  later: 'The day five minutes on', earlier: 'The day five minutes back', hour_later: 'The day an hour on',
  hour_earlier: 'The day an hour back', day_pace: 'Between the day\'s pace and a whole day in two minutes',
  wall_clock: 'Back to the local time',
};

function fillKeyList() {
  if (!keys || keyList.children.length) return;
  const actions = [];
  const byAction = new Map();
  const note = (action, kind, value) => {
    if (!byAction.has(action)) { byAction.set(action, { codes: [], scans: [] }); actions.push(action); }
    byAction.get(action)[kind].push(Number(value));
  };
  for (const [code, action] of Object.entries(keys.codes)) note(action, 'codes', code);
  for (const [scan, action] of Object.entries(keys.scans)) note(action, 'scans', scan);
  // In the table's own order of actions.
  const rank = Object.keys(ACTION_WORDS);
  actions.sort((a, b) => rank.indexOf(a) - rank.indexOf(b));
  for (const action of actions) {
    const { codes, scans } = byAction.get(action);
    let names = keyNames(codes, scans);
    if (action === 'pick') names = [`${names[0]} to ${names[names.length - 1]}`];
    const row = document.createElement('tr');
    const keyCell = document.createElement('td');
    names.forEach((name, i) => {
      if (i) keyCell.append(', ');
      const k = document.createElement('kbd');
      k.textContent = name;
      keyCell.append(k);
    });
    const what = document.createElement('td');
    what.textContent = ACTION_WORDS[action] || action;
    row.append(keyCell, what);
    keyList.append(row);
  }
  const row = document.createElement('tr');
  row.innerHTML = '<td><kbd>?</kbd></td><td>These keys</td>';
  keyList.append(row);
}

function showKeys() {
  fillKeyList();
  if (!keysDialog.open) keysDialog.showModal();
}

// ---- Keys, taps and swipes ----

function onKey(event) {
  if (!active || keysDialog.open || event.ctrlKey || event.altKey || event.metaKey) return;
  const target = event.target;
  // A field keeps its own keys; a button its Space and Enter.
  if (target.matches('select, input') && (event.key.startsWith('Arrow') || ['Home', 'End', 'PageUp', 'PageDown',
      ' ', 'Enter', 'Tab'].includes(event.key))) return;
  if (target.matches('button') && (event.key === ' ' || event.key === 'Enter')) return;
  if (event.key === '?') {
    event.preventDefault();
    showKeys();
    return;
  }
  const codes = keyCodes(event);
  if (!keys || codes.length === 0) return;
  const action = codes[0] !== 0 ? keys.codes[codes[0]] : keys.scans[codes[1]];
  if (!action) return;
  event.preventDefault();
  switch (action) {
    case 'next': step(1); break;
    case 'previous': step(-1); break;
    case 'pick':
      galleryPieces().then((pieces) => {
        const index = codes[0] - 49;
        if (active && index < pieces.length) playPiece(pieces, index);
      });
      break;
    case 'fullscreen': toggleFullscreen(); break;
    case 'end': router.back(); break;
    default: sendKey(codes[0]);
  }
}
document.addEventListener('keydown', onKey);

let touch = null;
room.addEventListener('pointermove', () => { if (active) wake(); });
room.addEventListener('pointerdown', (event) => {
  if (!active) return;
  wake();
  if (event.target.closest('#player-bar, dialog')) return;
  touch = { id: event.pointerId, x: event.clientX, y: event.clientY, type: event.pointerType };
});
room.addEventListener('pointerup', (event) => {
  if (!touch || touch.id !== event.pointerId) return;
  const dx = event.clientX - touch.x;
  const dy = event.clientY - touch.y;
  const kind = touch.type;
  touch = null;
  if (kind === 'touch' && Math.abs(dx) >= SWIPE_PX && Math.abs(dx) > 2 * Math.abs(dy)) {
    step(dx < 0 ? 1 : -1);
  } else if (Math.abs(dx) < 10 && Math.abs(dy) < 10) {
    act('pause');
  }
});
room.addEventListener('pointercancel', () => { touch = null; });

document.getElementById('player-back').addEventListener('click', () => router.back());
pauseButton.addEventListener('click', () => act('pause'));
blendButton.addEventListener('click', () => act('blend'));
document.getElementById('player-slower').addEventListener('click', () => act('slower'));
document.getElementById('player-faster').addEventListener('click', () => act('faster'));
document.getElementById('player-fullscreen').addEventListener('click', toggleFullscreen);
document.getElementById('player-share').addEventListener('click', share);
// Edit: the scene in the studio.
document.getElementById('player-edit').addEventListener('click', () => {
  if (shown) router.edit(shown.path, shown.path ? null : held);
});
document.getElementById('player-help').addEventListener('click', showKeys);
slider.addEventListener('pointerdown', () => { sliding = true; });
for (const type of ['change', 'pointerup', 'pointercancel']) slider.addEventListener(type, () => { sliding = false; });
slider.addEventListener('input', () => {
  const minutes = Number(slider.value);
  const seconds = minutes >= SLIDER_END ? 86399 : minutes * 60;
  clock.textContent = dayTime(seconds * 1e9);
  slider.setAttribute('aria-valuetext', clock.textContent);
  setDay(seconds);
});
paceSelect.addEventListener('change', () => setPace(Number(paceSelect.value)));
keysDialog.addEventListener('close', () => room.focus({ preventScroll: true }));

// ---- The room ----

function playerApi() {
  const s = shown;
  return {
    get name() { return s.name; }, get path() { return s.path; }, get opened() { return s.opened; },
    get ok() { return s.ok; }, get playing() { return s.playing && shown === s; },
    state: () => askScene({ type: 'state' }),
    pixels: () => askScene({ type: 'pixels' }),
    seek: (ns) => askScene({ type: 'seek', ns }),
  };
}

async function enter(params, page) {
  router = page;
  active = true;
  room.tabIndex = -1;
  room.focus({ preventScroll: true });
  giveCanvas('player', screen);
  wake();
  keyTable().then((table) => { keys = table; });
  if (params.has('file')) {
    const name = params.get('file');
    if (!held || held.name !== name) {
      refuse(`${name} is a file of your own, which the page does not keep: open it again`);
      return;
    }
    open(fileSource(held), [], false);
    return;
  }
  const path = params.get('play');
  if (!SAMPLE_PATH.test(path)) {
    refuse('The address can name only the page\'s own samples (samples/NAME).');
    return;
  }
  const words = splitCommandLine(linkCommandLine(params));
  const place = await placeOf(path);
  if (!active) return;
  open(sampleSource(path, place.index, place.title), words, true);
}

function leave() {
  active = false;
  clearTimeout(idleTimer);
  clearTimeout(pageLineTimer);
  pageLine = '';
  lineBox.textContent = '';
  room.classList.remove('idle');
  if (keysDialog.open) keysDialog.close();
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  if (shown) shown.playing = false;
  closeScene();
}

export const playerRoom = {
  name: 'player',
  element: room,
  title: 'Tintwave',
  takes: (params) => params.has('play') || params.has('file'),
  enter,
  leave,
  // A file dropped on the player plays in its place.
  dropped: (file) => router.playFile(file),
  hold(file) { held = file; },
};
