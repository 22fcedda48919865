// SPDX-License-Identifier: MIT
// The page's scene worker: it plays a scene with the scene player (the
// scene/ module and the formats/ readers, compiled into tintwave_scenes) and
// draws it into the scene canvas, which the page handed over, so that a
// playing scene costs the page's own thread nothing. It wakes only when the
// colours change: at the next step of a range, or every display frame while
// blend (or a range that moves between its steps) makes each one differ;
// paused, it does not wake at all.
//
// From the page: {type: 'canvas', canvas, renderer}, {type: 'open', bytes,
// name, words}, {type: 'key', key}, {type: 'close'}, and for scripts
// {type: 'seek', id, ns}, {type: 'pixels', id}, {type: 'state', id}. To the
// page: {type: 'opened', ok, message, width, height, shapeX, shapeY},
// {type: 'state', ...} after every key, and {type: 'reply', id, ...}.
"use strict";
importScripts('screen_drawing.js', 'tintwave_scenes.js');

// The display's refresh period at 60 Hz: at most one present in it.
const DISPLAY_FRAME_MS = 1000 / 60;

let module = null;
const loading = createTintwaveScenes().then((m) => { module = m; });
let canvas = null;
let renderer = null;
let playing = false;
let timer = 0;
let frameRequest = 0;
let lastPresentMs = -Infinity;
let presents = 0;
const colours = new Uint32Array(256);

const wallNs = () => Math.floor(performance.now() * 1e6);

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
  lastPresentMs = performance.now();
  if (renderer.present({ width, height, colours, pixelsSerial: 1,
                         indices: heap.subarray(pixels, pixels + width * height) })) {
    presents++;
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
  const next = module._tw_player_next_change(wallNs());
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
           presents };
}

function open(bytes, words) {
  cancel();
  playing = false;
  const data = module._malloc(Math.max(1, bytes.length));
  module.HEAPU8.set(bytes, data);
  const encoded = new TextEncoder().encode(words.map((w) => w + '\0').join(''));
  const text = module._malloc(encoded.length + 1);
  module.HEAPU8.set(encoded, text);
  const ok = module._tw_player_open(data, bytes.length, text, words.length, wallNs()) !== 0;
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
  present();
  schedule();
  return { ok, message, width, height, shapeX: module._tw_player_pixel_shape(0),
           shapeY: module._tw_player_pixel_shape(1) };
}

onmessage = async (event) => {
  const m = event.data;
  await loading;
  switch (m.type) {
    case 'canvas':
      canvas = m.canvas;
      renderer = TintwaveDrawing.make(canvas, m.renderer);
      break;
    case 'open':
      postMessage({ type: 'opened', token: m.token, name: m.name, ...open(m.bytes, m.words),
                    ...(playing ? state() : {}) });
      break;
    case 'key':
      if (playing && module._tw_player_key(m.key.charCodeAt(0), wallNs())) {
        present();
        schedule();
        postMessage({ type: 'state', token: m.token, ...state() });
      }
      break;
    case 'close':
      cancel();
      playing = false;
      module._tw_player_close();
      renderer.clear(canvas.width, canvas.height);
      break;
    case 'seek':
      module._tw_player_seek(m.ns, wallNs());
      present();
      schedule();
      postMessage({ type: 'reply', id: m.id, ...state() });
      break;
    case 'pixels': {
      const pixels = renderer.pixels();
      postMessage({ type: 'reply', id: m.id, width: canvas.width, height: canvas.height, pixels },
                  [pixels.buffer]);
      break;
    }
    case 'state':
      postMessage({ type: 'reply', id: m.id, ...state() });
      break;
  }
};
