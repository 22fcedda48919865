// SPDX-License-Identifier: MIT
// The page's screen worker. It holds the page's canvases, which the page
// hands over (transferControlToOffscreen), so that drawing them, and the
// browser's frame for every change, costs the page's own thread nothing:
// - the viewer's screen: the page sends the adapter's screen (its indices
//   when they change, and its colours) at each present, and the worker
//   draws it; asked, it reads the canvas back for a script that looks at
//   the screen;
// - the scene canvases (the viewer room's, the player's, the gallery's
//   thumbnail), each under a name: the worker plays one scene at a time,
//   into the canvas its open names, with the scene player (the scene/
//   module and the formats/ readers, compiled into tintwave_scenes, loaded
//   at the first scene) and wakes only when the colours change: at the next
//   step of a range, or every display frame while blend (or a range that
//   moves between its steps) makes each one differ; paused, it does not
//   wake at all.
//
// From the page: {type: 'viewer', canvas, renderer}, {type: 'viewer-clear',
// width, height}, {type: 'viewer-present', width, height, dac, indices
// (when they changed), pixelsSerial}; {type: 'canvas', target, canvas,
// renderer}, {type: 'open', token, target, bytes, name, words}, {type:
// 'key', token, code}, {type: 'set-day', token, seconds}, {type:
// 'set-pace', token, seconds}, {type: 'ticks', token, on}, {type: 'close'},
// {type: 'keys', id}, and for
// scripts {type: 'seek', id, ns}, {type: 'pixels', id}, {type: 'state',
// id}, {type: 'viewer-readback', seq}. To the page: {type:
// 'viewer-readback', seq, width, height, pixels}; {type: 'opened', token,
// ok, message, width, height, shapeX, shapeY, ...state}, {type: 'state',
// token, ...} after every key and change and, while the page wants them
// (ticks, on at each open), at each new minute of a running day, and
// {type: 'reply', id, ...}.
"use strict";
importScripts('screen_drawing.js');

// The display's refresh period at 60 Hz: at most one present in it.
const DISPLAY_FRAME_MS = 1000 / 60;

// ---- The viewer's screen ----

let viewerCanvas = null;
let viewer = null;
let viewerIndices = null;

// The adapter's colour table (6 bits a component) as canvas pixel values.
const viewerColours = new Uint32Array(256);
const dac8 = (v) => (v << 2) | (v >> 4);

function viewerPresent(m) {
  if (m.indices) viewerIndices = m.indices;
  for (let i = 0, k = 0; i < 256; i++, k += 3) {
    viewerColours[i] = 0xff000000 | (dac8(m.dac[k + 2]) << 16) | (dac8(m.dac[k + 1]) << 8) | dac8(m.dac[k]);
  }
  viewer.present({ width: m.width, height: m.height, colours: viewerColours,
                   pixelsSerial: m.pixelsSerial, indices: viewerIndices });
}

// ---- Scenes ----

let module = null;
let loading = null;
// The scene canvases by name, each with its way of drawing, and the one the
// scene shown draws into.
const targets = new Map();
let canvas = null;
let renderer = null;
let playing = false;
let timer = 0;
let frameRequest = 0;
let presents = 0;
const colours = new Uint32Array(256);

const wallNs = () => Math.floor(performance.now() * 1e6);
// The local wall clock for a scene that follows the time of day: the time
// since the local midnight in ns, and the local date as days since
// 1970-01-01.
function localTime() {
  const now = new Date();
  const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  return { dayNs: (now.getTime() - midnight.getTime()) * 1e6,
           date: Math.round(Date.UTC(now.getFullYear(), now.getMonth(), now.getDate()) / 86400000) };
}
// The scene's token and what the page was last told of its line and its
// time of day (the minute), so it hears of each change once.
let sceneToken = 0;
let toldLine = -1;
let toldMinute = -1;
let toldAt = 0;
// A fast day changes its minute many times a second; the status line
// follows it once a second. Each time costs the page's thread a frame
// of its own (about a millisecond, some ten times what blend adds to it),
// so the page may say it wants none (a room that shows a fast day's pace
// instead of its time, or hides the time).
const MINUTE_TELL_MS = 1000;
let ticks = true;

function sceneModule() {
  if (!loading) {
    importScripts('tintwave_scenes.js');
    loading = createTintwaveScenes().then((m) => { module = m; });
  }
  return loading;
}

function present() {
  const wall = wallNs();
  const at = module._tw_player_palette(wall);
  const heap = module.HEAPU8;
  for (let i = 0, k = at; i < 256; i++, k += 3) {
    colours[i] = 0xff000000 | (heap[k + 2] << 16) | (heap[k + 1] << 8) | heap[k];
  }
  const width = module._tw_player_width();
  const height = module._tw_player_height();
  const pixels = module._tw_player_pixels();
  if (renderer.present({ width, height, colours, pixelsSerial: module._tw_player_pixels_version(),
                         indices: heap.subarray(pixels, pixels + width * height) }).length > 0) {
    presents++;
  }
  // The status line follows the line and the time of day's minute.
  const s = module.HEAPF64;
  const k = module._tw_player_state(wall) >> 3;
  const minute = s[k + 5] !== 0 ? Math.floor(s[k + 6] / 60e9) : -1;
  const now = performance.now();
  if (s[k + 7] !== toldLine || (ticks && minute !== toldMinute && now - toldAt >= MINUTE_TELL_MS)) {
    toldLine = s[k + 7];
    toldMinute = minute;
    toldAt = now;
    postMessage({ type: 'state', token: sceneToken, ...state() });
  }
}

function cancel() {
  clearTimeout(timer);
  timer = 0;
  if (frameRequest) cancelAnimationFrame(frameRequest);
  frameRequest = 0;
}

// The next wake: the next display frame when every one may differ or the
// next step is that close, else one timer at the step.
function schedule() {
  cancel();
  if (!playing) return;
  let next = module._tw_player_next_change(wallNs());
  // A day that runs wakes at its next minute too, for the status line.
  const s = module.HEAPF64;
  const k = module._tw_player_state(wallNs()) >> 3;
  if (ticks && s[k + 8] > 0 && next !== 0) {
    const minuteNs = (60e9 - (((s[k + 6] % 60e9) + 60e9) % 60e9)) * s[k + 8] / 86400;
    const minuteAt = wallNs() + Math.max(minuteNs, MINUTE_TELL_MS * 1e6);
    next = next < 0 ? minuteAt : Math.min(next, minuteAt);
  }
  if (next < 0) return;
  const dueMs = next === 0 ? 0 : next / 1e6 - performance.now();
  if (dueMs < 2 * DISPLAY_FRAME_MS) {
    frameRequest = requestAnimationFrame(frame);
  } else {
    timer = setTimeout(frame, Math.ceil(dueMs));
  }
}

function frame() {
  timer = 0;
  frameRequest = 0;
  if (!playing) return;
  present();
  schedule();
}

function state() {
  const at = module._tw_player_state(wallNs()) >> 3;
  const s = module.HEAPF64;
  return { sceneNs: s[at], speed: [s[at + 1], s[at + 2]], paused: s[at + 3] !== 0, blend: s[at + 4] !== 0,
           hasDay: s[at + 5] !== 0, dayNs: s[at + 6], lineSerial: s[at + 7], dayLength: s[at + 9],
           seed: module.UTF8ToString(module._tw_player_day_seed(wallNs())),
           mode: module.UTF8ToString(module._tw_player_mode()),
           line: module.UTF8ToString(module._tw_player_line()), presents };
}

function open(target, bytes, words) {
  cancel();
  if (playing) renderer.clear(canvas.width, canvas.height);
  playing = false;
  ({ canvas, renderer } = targets.get(target));
  const data = module._malloc(Math.max(1, bytes.length));
  module.HEAPU8.set(bytes, data);
  const encoded = new TextEncoder().encode(words.map((w) => w + '\0').join(''));
  const text = module._malloc(encoded.length + 1);
  module.HEAPU8.set(encoded, text);
  const local = localTime();
  const ok = module._tw_player_open(data, bytes.length, text, words.length, wallNs(), local.dayNs,
                                    local.date) !== 0;
  module._free(text);
  module._free(data);
  const message = module.UTF8ToString(module._tw_player_message());
  if (!ok) {
    module._tw_player_close();
    return { ok, message };
  }
  const width = module._tw_player_width();
  const height = module._tw_player_height();
  renderer.clear(width, height);
  presents = 0;
  playing = true;
  ticks = true;
  toldLine = -1;
  toldMinute = -1;
  present();
  schedule();
  return { ok, message, width, height, shapeX: module._tw_player_pixel_shape(0),
           shapeY: module._tw_player_pixel_shape(1), ...state() };
}

// The scene changed by the page: drawn at once, the page told.
function changed() {
  present();
  schedule();
  postMessage({ type: 'state', token: sceneToken, ...state() });
}

async function onSceneMessage(m) {
  await sceneModule();
  switch (m.type) {
    case 'open':
      sceneToken = m.token;
      postMessage({ type: 'opened', token: m.token, name: m.name, ...open(m.target, m.bytes, m.words) });
      break;
    case 'key': {
      const local = localTime();
      if (playing && m.token === sceneToken &&
          module._tw_player_key(m.code, wallNs(), local.dayNs, local.date)) {
        changed();
      }
      break;
    }
    case 'set-day':
    case 'set-pace':
      if (playing && m.token === sceneToken) {
        if (m.type === 'set-day') module._tw_player_set_day(m.seconds, wallNs());
        else module._tw_player_set_day_length(m.seconds, wallNs());
        changed();
      }
      break;
    case 'ticks':
      if (playing && m.token === sceneToken && ticks !== m.on) {
        ticks = m.on;
        // Told where the day stands now, and woken for its next minute.
        if (ticks) changed();
      }
      break;
    case 'close':
      cancel();
      if (playing) renderer.clear(canvas.width, canvas.height);
      playing = false;
      module._tw_player_close();
      break;
    case 'keys': {
      // What every key does, by the players' table: the character codes
      // and the scan codes of the cursor keys that do something.
      const codes = {};
      const scans = {};
      for (let code = 1; code < 128; code++) {
        const action = module.UTF8ToString(module._tw_player_key_action(code, 0));
        if (action) codes[code] = action;
      }
      for (let scan = 1; scan < 256; scan++) {
        const action = module.UTF8ToString(module._tw_player_key_action(0, scan));
        if (action) scans[scan] = action;
      }
      postMessage({ type: 'reply', id: m.id, codes, scans });
      break;
    }
    case 'seek':
      if (!playing) {
        postMessage({ type: 'reply', id: m.id, ...state() });
        break;
      }
      module._tw_player_seek(m.ns, wallNs());
      present();
      schedule();
      postMessage({ type: 'reply', id: m.id, ...state() });
      break;
    case 'pixels': {
      if (!renderer) {
        postMessage({ type: 'reply', id: m.id, width: 0, height: 0, pixels: new Uint8Array(0) });
        break;
      }
      const pixels = renderer.pixels();
      postMessage({ type: 'reply', id: m.id, width: canvas.width, height: canvas.height, pixels },
                  [pixels.buffer]);
      break;
    }
    case 'state':
      postMessage({ type: 'reply', id: m.id, ...state() });
      break;
  }
}

// ---- Messages ----

// The viewer's messages are taken in order at once; a scene's wait for the
// scene player's module, the first time.
let sceneMessages = Promise.resolve();

onmessage = (event) => {
  const m = event.data;
  switch (m.type) {
    case 'viewer':
      viewerCanvas = m.canvas;
      viewer = TintwaveDrawing.make(m.canvas, m.renderer);
      break;
    case 'viewer-clear':
      viewer.clear(m.width, m.height);
      viewerIndices = null;
      break;
    case 'viewer-present':
      viewerPresent(m);
      break;
    case 'viewer-readback': {
      const pixels = viewer.pixels();
      postMessage({ type: 'viewer-readback', seq: m.seq, width: viewerCanvas.width, height: viewerCanvas.height,
                    pixels }, [pixels.buffer]);
      break;
    }
    case 'canvas':
      targets.set(m.target, { canvas: m.canvas, renderer: TintwaveDrawing.make(m.canvas, m.renderer) });
      break;
    default:
      sceneMessages = sceneMessages.then(() => onSceneMessage(m));
  }
};
