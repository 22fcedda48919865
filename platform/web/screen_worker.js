// SPDX-License-Identifier: MIT
// The page's screen worker. It holds the page's canvases, which the page
// hands over (transferControlToOffscreen), so that drawing them, and the
// browser's frame for every change, costs the page's own thread nothing:
// - the viewer's screen: the page sends the adapter's screen (its indices
//   when they change, and its colours) at each present, and the worker
//   draws it; asked, it reads the canvas back for a script that looks at
//   the screen;
// - the scene canvases (the viewer room's, the player's, the gallery's
//   thumbnail, the studio's), each under a name: the worker plays one scene at a time,
//   into the canvas its open names, with the scene player (the scene/
//   module and the formats/ readers, compiled into tintwave_scenes, loaded
//   at the first scene) and wakes only when the colours change: at the next
//   step of a range, or every display frame while blend (or a range that
//   moves between its steps) makes each one differ; paused, it does not
//   wake at all. The studio's work is shown the same way, made a scene by
//   the scene player (studio_work.cpp), and its chosen entries blink.
//
// From the page: {type: 'viewer', canvas, renderer}, {type: 'viewer-clear',
// width, height}, {type: 'viewer-present', width, height, dac, indices
// (when they changed), pixelsSerial}; {type: 'canvas', target, canvas,
// renderer}, {type: 'open', token, target, bytes, name, words}, {type:
// 'key', token, code}, {type: 'set-day', token, seconds}, {type:
// 'set-pace', token, seconds}, {type: 'ticks', token, on}, {type: 'close'},
// {type: 'keys', id}; for the studio {type: 'studio-read', id, bytes,
// decoded}, {type: 'studio-show', token, target, numbers, bytes, fresh,
// daySeconds, mode}, {type: 'studio-blink', token, entries}, {type:
// 'studio-day-state', id, seconds}, {type: 'studio-write', id, format,
// numbers, bytes}, {type: 'studio-set-day', token, seconds}; and for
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
  if (blinking && blinkOn()) {
    // Each chosen entry shows black or white, whichever stands out more.
    for (const i of blinking) {
      const c = colours[i];
      const light = ((c & 0xff) * 299 + ((c >> 8) & 0xff) * 587 + ((c >> 16) & 0xff) * 114) / 1000;
      colours[i] = light > 127 ? 0xff000000 : 0xffffffff;
    }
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

// The studio's chosen entries (null for none) blink: shown in black or
// white for half of each period, from the moment they were chosen.
const BLINK_MS = 500;
let blinking = null;
let blinkFrom = 0;
const blinkOn = () => Math.floor((performance.now() - blinkFrom) / (BLINK_MS / 2)) % 2 === 0;

// The next wake: the next display frame when every one may differ or the
// next step is that close, else one timer at the step.
function schedule() {
  cancel();
  if (!playing) return;
  let next = module._tw_player_next_change(wallNs());
  if (blinking) {
    const half = BLINK_MS / 2;
    const flipAt = wallNs() + (half - ((performance.now() - blinkFrom) % half)) * 1e6;
    next = next < 0 ? flipAt : next === 0 ? 0 : Math.min(next, flipAt);
  }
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

// A PNG or GIF the page decoded (page_pictures.js), handed to the scene
// player before its file is opened.
function giveDecoded(d) {
  if (!d) return;
  if (d.refused) {
    const text = pass(new TextEncoder().encode(d.refused + '\0'));
    module._tw_decoded_refused(text);
    module._free(text);
    return;
  }
  if (d.kind === 'png') {
    const pixels = pass(d.pixels);
    const palette = pass(d.palette);
    const alpha = pass(d.alpha);
    module._tw_decoded_png(d.width, d.height, d.indexed ? 1 : 0, pixels, d.pixels.length, palette,
                           d.palette.length / 3, alpha, d.alpha.length);
    module._free(pixels); module._free(palette); module._free(alpha);
  } else {
    const colours = pass(d.colours);
    const pixels = pass(d.pixels);
    module._tw_decoded_gif(d.screenWidth, d.screenHeight, d.background, d.left, d.top, d.width, d.height,
                           colours, d.colours.length / 3, pixels, d.pixels.length);
    module._free(colours); module._free(pixels);
  }
}

// Bytes copied into the module's memory; the caller frees them.
function pass(bytes) {
  const at = module._malloc(Math.max(1, bytes.length));
  module.HEAPU8.set(bytes, at);
  return at;
}

function open(target, bytes, words, decoded) {
  cancel();
  if (playing) renderer.clear(canvas.width, canvas.height);
  playing = false;
  ({ canvas, renderer } = targets.get(target));
  giveDecoded(decoded);
  const data = pass(bytes);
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

// ---- The studio ----

// The numbers and bytes the scene player last put out (tw_studio_*).
function studioOut() {
  const numbers = module.HEAPF64.slice(module._tw_studio_numbers() >> 3,
                                       (module._tw_studio_numbers() >> 3) + module._tw_studio_number_count());
  const at = module._tw_studio_bytes();
  const bytes = module.HEAPU8.slice(at, at + module._tw_studio_byte_count());
  return { numbers, bytes };
}

function studioRead(m) {
  giveDecoded(m.decoded);
  const data = pass(m.bytes);
  const ok = module._tw_studio_read(data, m.bytes.length) !== 0;
  module._free(data);
  if (!ok) return { ok, message: module.UTF8ToString(module._tw_studio_message()) };
  return { ok, ...studioOut() };
}

// Shows the work into the canvas target: a fresh showing, or the one
// playing with the work changed.
function studioShow(m, showRead = null) {
  const fresh = m.fresh || !playing;
  if (fresh) {
    cancel();
    if (playing) renderer.clear(canvas.width, canvas.height);
    playing = false;
    ({ canvas, renderer } = targets.get(m.target));
  }
  const mode = pass(new TextEncoder().encode((m.mode || '') + '\0'));
  let ok;
  if (showRead) {
    ok = showRead(mode) !== 0;
  } else {
    const numbers = module._malloc(m.numbers.length * 8);
    module.HEAPF64.set(m.numbers, numbers >> 3);
    const bytes = m.bytes ? pass(m.bytes) : 0;
    ok = module._tw_studio_show(numbers, m.numbers.length, bytes, m.bytes ? m.bytes.length : 0,
                                fresh ? 1 : 0, m.daySeconds || 0, mode, wallNs()) !== 0;
    module._free(numbers);
    if (bytes) module._free(bytes);
  }
  module._free(mode);
  if (!ok) return { ok, message: module.UTF8ToString(module._tw_studio_message()) };
  const width = module._tw_player_width();
  const height = module._tw_player_height();
  if (fresh) {
    renderer.clear(width, height);
    presents = 0;
    ticks = true;
    toldLine = -1;
    toldMinute = -1;
  }
  playing = true;
  present();
  schedule();
  return { ok, width, height, shapeX: module._tw_player_pixel_shape(0), shapeY: module._tw_player_pixel_shape(1),
           ...state() };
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
      postMessage({ type: 'opened', token: m.token, name: m.name,
                    ...open(m.target, m.bytes, m.words, m.decoded) });
      break;
    case 'key': {
      const local = localTime();
      if (playing && m.token === sceneToken &&
          module._tw_player_key(m.code, wallNs(), local.dayNs, local.date)) {
        changed();
      }
      break;
    }
    case 'studio-read': {
      // Read, and with `show` shown at once as a fresh showing into its
      // canvas when no side is above show.maxSide (a file opened in the
      // studio: one trip to the worker).
      const read = studioRead(m);
      let shown = null;
      if (read.ok && m.show && read.numbers[0] <= m.show.maxSide && read.numbers[1] <= m.show.maxSide) {
        sceneToken = m.show.token;
        shown = studioShow({ ...m.show, fresh: true }, (mode) =>
          module._tw_studio_show_read(m.show.daySeconds || 0, mode, wallNs()));
      }
      postMessage({ type: 'reply', id: m.id, ...read, shown });
      break;
    }
    case 'studio-show': {
      if (m.fresh) sceneToken = m.token;
      if (m.token !== sceneToken) break;
      const shown = studioShow(m);
      postMessage({ type: m.fresh ? 'opened' : 'state', token: m.token, name: m.name, ...shown });
      break;
    }
    case 'studio-blink':
      if (m.token !== sceneToken) break;
      blinking = m.entries && m.entries.length ? m.entries : null;
      blinkFrom = performance.now();
      if (playing) { present(); schedule(); }
      break;
    case 'studio-write': {
      const numbers = module._malloc(m.numbers.length * 8);
      module.HEAPF64.set(m.numbers, numbers >> 3);
      const bytes = pass(m.bytes);
      const format = pass(new TextEncoder().encode(m.format + '\0'));
      const ok = module._tw_studio_write(numbers, m.numbers.length, bytes, m.bytes.length, format) !== 0;
      module._free(numbers); module._free(bytes); module._free(format);
      const text = module.UTF8ToString(module._tw_studio_message());
      if (ok) {
        postMessage({ type: 'reply', id: m.id, ok, notes: text.split('\n').filter(Boolean), bytes: studioOut().bytes });
      } else {
        postMessage({ type: 'reply', id: m.id, ok, message: text });
      }
      break;
    }
    case 'studio-set-day':
      if (playing && m.token === sceneToken) {
        module._tw_studio_set_day(m.seconds, wallNs());
        changed();
      }
      break;
    case 'studio-day-state':
      module._tw_studio_day_state(m.seconds);
      postMessage({ type: 'reply', id: m.id, ...studioOut() });
      break;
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
      blinking = null;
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
