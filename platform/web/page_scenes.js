// SPDX-License-Identifier: MIT
// The page's screen worker, shared by its rooms, and the one scene it plays
// at a time. The worker is started when a room first needs it (the gallery
// at rest never does), each canvas is handed to it once under a name, and a
// scene is opened into one of them: the viewer room's scene canvas, the
// player's, or the gallery's thumbnail. Opening another closes the one
// before; what the worker says of a scene that is no longer the page's
// (an older token) is dropped. The worker's messages about the viewer's own
// screen go to the handler the viewer room sets. A PNG or GIF is decoded
// in the page first (page_pictures.js, fetched with the first such file),
// and the worker gets both.

// The decoded picture of a PNG or GIF, null for any other file.
export async function decodePicture(bytes) {
  const png = bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47;
  const gif = bytes[0] === 0x47 && bytes[1] === 0x49 && bytes[2] === 0x46 && bytes[3] === 0x38;
  if (!png && !gif) return null;
  return (await import('./page_pictures.js')).decodePicture(bytes);
}

const params = new URLSearchParams(location.search);
// The 2D canvas, drawing only the runs of the colours that changed, by
// default: it measured cheapest here (docs/benchmarks.md); ?renderer=webgl
// selects WebGL where this browser has it, ?renderer=full the whole image
// on every present.
const wantedRenderer = params.get('renderer');
export const rendererName = wantedRenderer === 'webgl' && document.createElement('canvas').getContext('webgl')
  ? 'webgl' : wantedRenderer === 'full' ? 'full' : '2d';

let worker = null;
const given = new Set();
let token = 0;            // the scene asked for last
let handlers = null;      // what the room that opened it does with its news
let playing = false;
let nextReplyId = 1;
const replies = new Map();
let keysAsked = null;
// The viewer room's handler of the readback of its screen.
let onViewerMessage = () => {};

export function screenWorker() {
  if (!worker) {
    worker = new Worker('screen_worker.js');
    worker.onmessage = (event) => onMessage(event.data);
  }
  return worker;
}

export function setViewerHandler(handler) { onViewerMessage = handler; }

// Hands the canvas element to the worker under the name target, once.
export function giveCanvas(target, element) {
  if (given.has(target)) return;
  given.add(target);
  const offscreen = element.transferControlToOffscreen();
  screenWorker().postMessage({ type: 'canvas', target, canvas: offscreen, renderer: rendererName }, [offscreen]);
}

function onMessage(m) {
  if (m.type === 'viewer-readback') {
    onViewerMessage(m);
    return;
  }
  if (m.type === 'reply') {
    const resolve = replies.get(m.id);
    replies.delete(m.id);
    if (resolve) resolve(m);
    return;
  }
  if (m.token !== token || !playing || !handlers) return;
  if (m.type === 'opened') {
    if (!m.ok) playing = false;
    handlers.opened(m);
  } else if (m.type === 'state') {
    handlers.state(m);
  }
}

// Plays the bytes (a file's, handed over) as the scene name, into the
// canvas target, with the command line's words; the room hears of it
// through handlers.opened(message) and handlers.state(state). The token
// names this scene to the other calls.
export function openScene(target, name, bytes, words, roomHandlers) {
  closeScene();
  token++;
  handlers = roomHandlers;
  playing = true;
  const mine = token;
  decodePicture(bytes).then((decoded) => {
    if (mine !== token) return;
    screenWorker().postMessage({ type: 'open', token: mine, target, name, bytes, words, decoded }, [bytes.buffer]);
  });
  return token;
}

// The studio's work shown into the canvas target: its numbers and pixels
// (null when they are as last sent), the time of day a fresh showing
// starts at and the mode a day of modes holds. Fresh: a new showing, whose
// news goes to roomHandlers as a scene's does; else the work changed in
// the showing that plays.
export function showWork(target, name, work, fresh, roomHandlers) {
  if (fresh || !playing) {
    closeScene();
    token++;
    handlers = roomHandlers;
    playing = true;
    fresh = true;
  }
  const transfer = work.bytes ? [work.bytes.buffer] : [];
  screenWorker().postMessage({ type: 'studio-show', token, target, name, numbers: work.numbers, bytes: work.bytes,
                               fresh, daySeconds: work.daySeconds, mode: work.mode }, transfer);
  return token;
}

// Reads a file as the studio's work and, when it reads, shows it at once
// as a fresh showing into the canvas target (the day at daySeconds) when
// neither side is above maxSide: the reply holds the work's numbers and
// bytes (and `shown`, the showing's news), or the reader's line.
export function readAndShowWork(target, name, bytes, decoded, daySeconds, maxSide, roomHandlers) {
  closeScene();
  token++;
  const mine = token;
  return askScene({ type: 'studio-read', bytes, decoded, show: { token: mine, target, daySeconds, mode: '', maxSide } })
    .then((reply) => {
      if (reply.ok && reply.shown && mine === token) {
        handlers = roomHandlers;
        playing = true;
        handlers.opened({ ...reply.shown, name });
      }
      return reply;
    });
}

// The studio's day at exactly `seconds` since midnight.
export function setWorkDay(seconds) {
  if (playing) screenWorker().postMessage({ type: 'studio-set-day', token, seconds });
}

// The studio's chosen entries blink in its showing (none: an empty list).
export function blinkEntries(entries) {
  if (playing) screenWorker().postMessage({ type: 'studio-blink', token, entries });
}

// Claims the worker for a scene that is still being read, so that news of
// the one before is dropped: the token that openScene will use.
export function reserveScene() {
  closeScene();
  token++;
  return token;
}
export function currentToken() { return token; }

export function closeScene() {
  if (!playing) return;
  playing = false;
  handlers = null;
  token++;
  screenWorker().postMessage({ type: 'close' });
}

export function scenePlaying() { return playing; }

// The showing's own changes: a key of the players' table by its code, the
// time of day in seconds since midnight, a day's length in seconds.
export function sendKey(code) { if (playing) screenWorker().postMessage({ type: 'key', token, code }); }
export function setDay(seconds) { if (playing) screenWorker().postMessage({ type: 'set-day', token, seconds }); }
export function setPace(seconds) { if (playing) screenWorker().postMessage({ type: 'set-pace', token, seconds }); }
// Whether the room wants to hear of each new minute of a running day (at
// most once a second; on at each open).
export function setTicks(on) { if (playing) screenWorker().postMessage({ type: 'ticks', token, on }); }

// Asks the worker something and waits for its answer.
export function askScene(message) {
  const id = nextReplyId++;
  return new Promise((resolve) => {
    replies.set(id, resolve);
    screenWorker().postMessage({ ...message, id, token });
  });
}

// What each key does by the players' table, {codes: {code: action},
// scans: {scan code: action}}, asked of the scene player once.
export function keyTable() {
  if (!keysAsked) keysAsked = askScene({ type: 'keys' });
  return keysAsked;
}

// The time of day as HH:MM (or HH:MM:SS), from nanoseconds since the first
// day's midnight (any day).
export function dayTime(ns, withSeconds = false) {
  const seconds = ((Math.floor(ns / 1e9) % 86400) + 86400) % 86400;
  const two = (v) => String(v).padStart(2, '0');
  const text = two(Math.floor(seconds / 3600)) + ':' + two(Math.floor(seconds / 60) % 60);
  return withSeconds ? text + ':' + two(seconds % 60) : text;
}

// ---- What the rooms share of keys, command lines and addresses ----

// Cursor and function keys: 0, then the PC scan code.
const SCAN_CODES = {
  F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43,
  F10: 0x44, F11: 0x85, F12: 0x86, Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b,
  ArrowRight: 0x4d, End: 0x4f, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
};
const CHARACTER_KEYS = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };

// The codes a key press gives the program; none for a modifier alone or
// a key the PC keyboard does not have.
export function keyCodes(event) {
  if (event.key in CHARACTER_KEYS) return [CHARACTER_KEYS[event.key]];
  if (event.key in SCAN_CODES) return [0, SCAN_CODES[event.key]];
  if (event.key.length !== 1 || event.metaKey) return [];
  // AltGr (Ctrl and Alt together on some systems) types a character.
  const altGr = event.getModifierState('AltGraph') || (event.ctrlKey && event.altKey);
  if (!altGr && event.altKey) return [];
  if (!altGr && event.ctrlKey) {
    const upper = event.key.toUpperCase().charCodeAt(0);
    return upper >= 64 && upper < 96 ? [upper - 64] : [];
  }
  const code = event.key.charCodeAt(0);
  return code < 256 ? [code] : [];
}

// Splits a command line at spaces; double quotes keep spaces in a word.
export function splitCommandLine(text) {
  const words = [];
  const pattern = /"([^"]*)"|(\S+)/g;
  let match;
  while ((match = pattern.exec(text)) !== null) words.push(match[1] !== undefined ? match[1] : match[2]);
  return words;
}

export function baseName(path) { return path.substring(path.lastIndexOf('/') + 1); }

// A scene's command line from a link's address: args=OPTIONS, and the
// time of day of a scene that follows it with time=HH:MM[:SS] and
// day-length=S, added as --time and --day-length.
export function linkCommandLine(params) {
  const words = [params.get('args') || ''];
  for (const name of ['time', 'day-length']) {
    // One word each: the scene player says what is wrong with it.
    if (params.has(name)) words.push('--' + name, params.get(name).replace(/[\s"]+/g, '') || '""');
  }
  return words.filter(Boolean).join(' ');
}

// The rooms take the script loader from here, with the rest of the page's
// shared calls.
export { loadScript } from './page_scripts.js';

// The page's own samples, fetched once each; every call gets a copy of the
// bytes of its own, since opening a scene hands its bytes to the worker.
const samples = new Map();
export async function fetchSample(path) {
  if (!samples.has(path)) {
    const loading = fetch(path).then((response) => {
      if (!response.ok) throw new Error('There is no ' + path + ' on this page.');
      return response.arrayBuffer();
    });
    samples.set(path, loading);
    loading.catch(() => samples.delete(path));
  }
  return new Uint8Array((await samples.get(path)).slice(0));
}
