// SPDX-License-Identifier: MIT
// The viewer room: the program itself, run in the page with its command
// line and its console, and the page's scene player beside it with a scene
// list and the scene options on the same command line. Every run is a
// fresh instance of the program's module (tintwave.js, loaded when the
// room first runs it), whose waits give the browser its thread; its screen
// and the scenes are drawn by the screen worker. window.tintwave is this
// room's for scripts (the other rooms add theirs to it).
import { askScene, baseName, closeScene, currentToken, dayTime, giveCanvas, keyCodes, keyTable, linkCommandLine,
         loadScript, openScene, rendererName, reserveScene, screenWorker, sendKey, setTicks, setViewerHandler,
         splitCommandLine } from './page_scenes.js';

// The PC timer runs at 1193182 / 65536 ticks a second.
const TICKS_PER_MS = 1193182 / 65536 / 1000;
// The largest picture the program takes; a file above it is read only this
// far (and one byte more), its full size kept, so the loader still refuses
// it as too long without the whole file in memory.
const MAX_FILE_SIZE = 130078;
// The display's refresh period at 60 Hz: the screen is drawn at most once
// in it.
const DISPLAY_FRAME_MS = 1000 / 60;
// What the drawn screen's pixels, read back, may hold waiting before they
// are put together.
const MAX_PATCH_BYTES = 8 * 1024 * 1024;
// A picture named in the address must be one of the page's own samples.
const SAMPLE_PATH = /^samples\/[A-Za-z0-9_-]+\.bmp$/;

const screen = document.getElementById('screen');
const consolePane = document.getElementById('console');
const statusLine = document.getElementById('status');
const downloadArea = document.getElementById('download-area');
const argsField = document.getElementById('args');
const sampleSelect = document.getElementById('sample');
const fileInput = document.getElementById('file');
const stage = document.getElementById('stage');

let wasmBinary = null;     // fetched once, instantiated afresh for every run
let chosenFile = null;     // a File picked or dropped, or null for the sample
let current = null;        // the run in progress, or null
let downloadUrl = null;
let active = false;        // whether the page shows this room

// ---- Drawing ----

// Both canvases of the room are drawn by the screen worker, so that
// neither the drawing nor the browser's frame for a change takes the
// page's thread. The viewer's screen is handed to it when the room is
// first entered.
let viewerGiven = false;
function viewerWorker() {
  const worker = screenWorker();
  if (!viewerGiven) {
    viewerGiven = true;
    const viewerCanvas = screen.transferControlToOffscreen();
    worker.postMessage({ type: 'viewer', canvas: viewerCanvas, renderer: rendererName }, [viewerCanvas]);
    setViewerHandler(onViewerReadBack);
  }
  return worker;
}

// The viewer's screen as the worker drew it: its size, and its pixels as
// the worker last read them back. Nothing comes back on its own: a
// script that asks which uploads the screen shows (run.presentedUploads)
// has the worker read the canvas back once the presents sent so far are
// drawn, and learns it when the pixels are here.
const drawn = { width: screen.width, height: screen.height, pixels: null, seq: 0, clearedAfter: 0,
                sentSerial: null, latest: null, asked: 0, askedFor: null, waiting: [], polling: false };

function clearViewerScreen(width, height) {
  drawn.width = width;
  drawn.height = height;
  drawn.pixels = null;
  drawn.clearedAfter = drawn.seq;
  drawn.sentSerial = null;
  viewerWorker().postMessage({ type: 'viewer-clear', width, height });
}

// Sends the showing's screen (s, in the module's memory heap) to the
// worker, for the run, showing its uploads so far. The colour table (the
// DAC's 6-bit entries) is copied with the message; the indices, sent only
// when they changed, are handed over.
const presentMessage = { type: 'viewer-present', width: 0, height: 0, pixelsSerial: 0,
                         dac: new Uint8Array(768), indices: null };
function presentViewer(heap, s, run) {
  drawn.seq++;
  drawn.latest = { run, uploads: run.uploads };
  const message = presentMessage;
  message.width = s.width;
  message.height = s.height;
  message.pixelsSerial = s.shownPixels;
  message.dac.set(heap.subarray(s.dac, s.dac + 768));
  if (s.shownPixels !== drawn.sentSerial) {
    message.indices = heap.slice(s.vram, s.vram + s.width * s.height);
    drawn.sentSerial = s.shownPixels;
    viewerWorker().postMessage(message, [message.indices.buffer]);
    message.indices = null;
  } else {
    viewerWorker().postMessage(message);
  }
}

function askForScreen() {
  if (drawn.seq > drawn.asked) {
    drawn.asked = drawn.seq;
    drawn.askedFor = drawn.latest;
    viewerWorker().postMessage({ type: 'viewer-readback', seq: drawn.seq });
  }
}

// The placeholder canvas takes the worker's size with its next frame.
function sized() { return screen.width === drawn.width && screen.height === drawn.height; }
function afterSized(fn) {
  if (drawn.waiting.length === 0 && sized()) { fn(); return; }
  drawn.waiting.push(fn);
  if (drawn.polling) return;
  drawn.polling = true;
  const poll = () => {
    if (!sized()) { requestAnimationFrame(poll); return; }
    drawn.polling = false;
    for (const waiting of drawn.waiting.splice(0)) waiting();
  };
  requestAnimationFrame(poll);
}

function onViewerReadBack(m) {
  const shown = drawn.askedFor;
  if (m.seq !== drawn.asked || m.seq <= drawn.clearedAfter) return;
  afterSized(() => {
    if (m.width !== drawn.width || m.height !== drawn.height) return;
    drawn.pixels = m.pixels;
    shown.run.shownUploads = shown.uploads;
  });
}

function dac8(v) { return (v << 2) | (v >> 4); }

// A 64-bit serial of the module's memory, exact as a number.
function serial(heap32, address) { return heap32[address >> 2] + heap32[(address >> 2) + 1] * 4294967296; }

// ---- Keys ----

function giveKeys(codes) {
  if (!current || current.done) return;
  current.keys.push(...codes);
  current.wakeFor(true);
}

function onKeyDown(event) {
  if (!current || current.done) return;
  const codes = keyCodes(event);
  if (codes.length === 0) return;
  event.preventDefault();
  giveKeys(codes);
}
screen.addEventListener('keydown', onKeyDown);
consolePane.addEventListener('keydown', onKeyDown);
document.addEventListener('keydown', (event) => {
  if (active && event.target === document.body) onKeyDown(event);
});
// On a touch screen a tap is a key press (Enter).
screen.addEventListener('touchend', (event) => {
  if (!current || current.done) return;
  event.preventDefault();
  giveKeys([13]);
});
screen.addEventListener('pointerdown', () => screen.focus());
// ---- Runs ----

// The picture for the next run: its name in the file system and a way to
// read its bytes (at most limit of them) and its size.
function chosenPicture() {
  if (chosenFile) {
    const file = chosenFile;
    return { name: file.name, size: async () => file.size,
             bytes: async (limit) => new Uint8Array(await file.slice(0, limit).arrayBuffer()) };
  }
  const path = sampleSelect.value;
  if (!path) return null;
  let data = null;
  const load = async () => {
    if (!data) {
      const response = await fetch(path);
      if (!response.ok) throw new Error('There is no ' + path + ' on this page.');
      data = new Uint8Array(await response.arrayBuffer());
    }
    return data;
  };
  return { name: baseName(path), size: async () => (await load()).length,
           bytes: async (limit) => (await load()).subarray(0, limit) };
}

function showDownload(name, bytes) {
  if (downloadUrl) URL.revokeObjectURL(downloadUrl);
  downloadUrl = URL.createObjectURL(new Blob([bytes], { type: 'image/bmp' }));
  const link = document.createElement('a');
  link.id = 'download';
  link.href = downloadUrl;
  link.download = baseName(name);
  link.textContent = 'Download ' + baseName(name);
  downloadArea.replaceChildren(link);
}

function stopRun() {
  if (!current || current.done) return;
  current.stop = true;
  if (current.module) current.module.HEAP32[current.module._tw_stop_flag() >> 2] = 1;
  current.wakeFor(false);
}

// The module's code and its loader (createTintwave, from tintwave.js),
// fetched once for every run of the page, when the room first runs it.
let wasmLoading = null;
function loadWasm() {
  if (!wasmLoading) {
    const loader = loadScript('tintwave.js');
    const code = fetch('tintwave.wasm').then((response) => {
      if (!response.ok) throw new Error('The page cannot load tintwave.wasm.');
      return response.arrayBuffer();
    });
    wasmLoading = Promise.all([code, loader]).then(([bytes]) => bytes);
    wasmLoading.catch(() => { wasmLoading = null; });
  }
  return wasmLoading;
}

async function startRun() {
  const scene = chosenSceneSource(splitCommandLine(argsField.value));
  if (scene) {
    startScene(scene, splitCommandLine(argsField.value));
    return;
  }
  stopRun();
  stopScene();
  showScreen(false);
  downloadArea.replaceChildren();
  statusLine.textContent = '';
  consolePane.textContent = '';
  // The run is the page's from here on, before anything is loaded: a run
  // started meanwhile takes its place, and this one goes no further.
  const run = {
    keys: [], stop: false, done: false, status: null, pending: null, showing: null,
    uploads: 0, firstUploadMs: 0, lastUploadMs: 0, presents: 0, shownUploads: 0,
    wakes: 0, frameRequests: 0, frameRequested: false, lastPresentMs: -Infinity, module: null,
    wakeFor: () => {},
  };
  // The uploads the screen on the page shows, as read back from it:
  // reading it asks the worker for the screen.
  Object.defineProperty(run, 'presentedUploads', {
    get() {
      if (current === run) askForScreen();
      return run.shownUploads;
    },
  });
  current = run;
  window.tintwave.run = run;
  const words = splitCommandLine(argsField.value);
  const picture = chosenPicture();
  let pictureBytes = null;
  let pictureSize = 0;
  try {
    if (picture) {
      pictureSize = await picture.size();
      pictureBytes = await picture.bytes(MAX_FILE_SIZE + 1);
    }
    wasmBinary = await loadWasm();
  } catch (error) {
    run.done = true;
    if (current === run) statusLine.textContent = error.message;
    return;
  }
  if (current !== run || run.stop) {
    // Stopped or replaced before it began: nothing ran, nothing to report.
    run.done = true;
    return;
  }
  const argv = picture ? words.concat([picture.name]) : words;
  const decoder = new TextDecoder();
  const bytesOut = [];
  let flushQueued = false;
  const flushOut = () => {
    flushQueued = false;
    if (bytesOut.length === 0 || current !== run) return;
    consolePane.textContent += decoder.decode(new Uint8Array(bytesOut.splice(0)), { stream: true });
    consolePane.scrollTop = consolePane.scrollHeight;
  };
  const output = (code) => {
    if (code === null) return;
    bytesOut.push(code < 0 ? code + 256 : code);
    if (!flushQueued) { flushQueued = true; queueMicrotask(flushOut); }
  };

  // One wait of the program at a time: woken by its time, by a key when it
  // asked for that, or at once by a stop.
  run.wakeFor = (byKey) => {
    const pending = run.pending;
    if (!pending || (byKey && !pending.wakeOnKey && !run.stop)) return;
    run.pending = null;
    clearTimeout(pending.timer);
    pending.wakeUp();
  };
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    if (run.pending && run.pending.viaChannel) { run.wakes++; run.wakeFor(false); }
  };
  const page = {
    keysWaiting: () => run.keys.length,
    takeKey: () => run.keys.shift(),
    wait(ms, wakeOnKey, wakeUp) {
      if (run.stop || (wakeOnKey && run.keys.length > 0)) { wakeUp(); return; }
      if (run.showing && !run.frameRequested && screenChanged()) drawSoon();
      const pending = { wakeUp, wakeOnKey, timer: 0, viaChannel: false };
      run.pending = pending;
      if (ms < 0) return;             // until a key or a stop
      if (ms === 0) {
        // A turn of the event loop, without the clamp of nested timeouts.
        pending.viaChannel = true;
        channel.port2.postMessage(0);
        return;
      }
      // The browser rounds a timeout to whole milliseconds, and may end it
      // a little early: the program is woken only once its time has come,
      // never to find it early and ask again.
      const until = performance.now() + ms;
      const arm = (left) => {
        pending.timer = setTimeout(() => {
          if (run.pending !== pending) return;
          const now = performance.now();
          if (now < until) { arm(until - now); return; }
          run.wakes++;
          run.wakeFor(false);
        }, Math.ceil(left));
      };
      arm(ms);
    },
    finished(status) {
      if (run.done) return;
      run.done = true;
      run.status = status;
      flushOut();
      channel.port1.close();
      if (current !== run) return;
      statusLine.textContent = 'Ended with status ' + status + '.';
      const w = argv.indexOf('-w');
      const copyName = w >= 0 && w + 1 < argv.length - 1 ? argv[w + 1] : null;
      if (copyName && !(picture && copyName === picture.name)) {
        const FS = run.module.FS;
        if (FS.analyzePath(copyName).exists) showDownload(copyName, FS.readFile(copyName));
      }
    },
    probe: () => true,
    begin(width, height, vram, dac, paletteSerial, pixelsSerial) {
      run.showing = { width, height, vram, dac, paletteSerial, pixelsSerial,
                      shownPalette: -1, shownPixels: -1 };
      if (current === run) clearViewerScreen(width, height);
      return true;
    },
    uploaded() {
      const now = performance.now();
      if (run.uploads === 0) run.firstUploadMs = now;
      run.lastUploadMs = now;
      run.uploads++;
    },
    end() {
      run.showing = null;
      if (current === run) clearViewerScreen(drawn.width, drawn.height);
    },
  };

  // Whether the adapter's screen differs from the one last drawn.
  function screenChanged() {
    const s = run.showing;
    const heap32 = run.module.HEAPU32;
    return serial(heap32, s.paletteSerial) !== s.shownPalette ||
           serial(heap32, s.pixelsSerial) !== s.shownPixels;
  }

  // The screen is drawn while the program waits, and only when it
  // changed: at once when nothing was drawn in the last display frame,
  // else in the next one, so at most once a display frame.
  function drawSoon() {
    if (performance.now() - run.lastPresentMs >= DISPLAY_FRAME_MS) {
      drawFrame();
      return;
    }
    run.frameRequested = true;
    run.frameRequests++;
    requestAnimationFrame(drawFrame);
  }

  function drawFrame() {
    run.frameRequested = false;
    const s = run.showing;
    if (current !== run || !s || !screenChanged()) return;
    run.lastPresentMs = performance.now();
    const heap = run.module.HEAPU8;
    const heap32 = run.module.HEAPU32;
    s.shownPalette = serial(heap32, s.paletteSerial);
    s.shownPixels = serial(heap32, s.pixelsSerial);
    presentViewer(heap, s, run);
    run.presents++;
  }

  // The keys go to the program from here on; taking the focus does not
  // move the page.
  screen.focus({ preventScroll: true });
  const module = await createTintwave({
    wasmBinary,
    page,
    noInitialRun: true,
    thisProgram: 'tintwave',
    print: () => {},
    printErr: () => {},
    preRun: [(m) => {
      m.FS.init(() => null, output, output);
      // The run's folder holds the picture and nothing else.
      m.FS.mkdir('/files');
      m.FS.chdir('/files');
      if (picture) {
        m.FS.writeFile(picture.name, pictureBytes);
        if (pictureSize > pictureBytes.length) {
          // Only the head of a file too long to be a picture is held; the
          // file keeps its true size, which is all the loader looks at
          // (held below 2 GiB, where the program's 32-bit file offsets
          // end, so a still larger file reads as too long as well).
          m.FS.lookupPath(picture.name).node.usedBytes = Math.min(pictureSize, 0x7fffffff);
        }
      }
    }],
  });
  run.module = module;
  if (current !== run || run.stop) {
    run.done = true;
    return;
  }
  module.callMain(argv);
}

// ---- Scenes ----

// A scene named in the address must be one of the page's own samples.
const SCENE_PATH = /^samples\/[A-Za-z0-9_-]+\.(lbm|ilbm|iff|pbm|json|bmp|gif|png)$/;
// Files the scene player takes rather than the viewer: by their names, or
// any file with a scene's option on the command line.
const SCENE_FILE = /\.(lbm|ilbm|iff|pbm|json|gif|png)$/i;
const SCENE_OPTIONS = ['--blend', '--speed', '--range', '--time', '--day-length', '--seed', '--mode'];
// No reader works with more than this, so no longer file is read in.
const MAX_SCENE_FILE = 64 * 1024 * 1024;

const sceneScreen = document.getElementById('scene-screen');
const sceneSelect = document.getElementById('scene');
let chosenScene = null;   // a path from the scene list, or null

// The scene to play for this command line, or null for the viewer.
function chosenSceneSource(words) {
  if (chosenScene) {
    const path = chosenScene;
    return { name: baseName(path), read: async () => {
      const response = await fetch(path);
      if (!response.ok) throw new Error('There is no ' + path + ' on this page.');
      return new Uint8Array(await response.arrayBuffer());
    } };
  }
  if (chosenFile && (SCENE_FILE.test(chosenFile.name) || words.some((w) => SCENE_OPTIONS.includes(w)))) {
    const file = chosenFile;
    return { name: file.name, read: async () => {
      if (file.size > MAX_SCENE_FILE) {
        throw new Error(file.name + ': too large for a scene (above 64 MiB)');
      }
      return new Uint8Array(await file.arrayBuffer());
    } };
  }
  return null;
}

// The viewer's screen or the scene's, the other one hidden.
function showScreen(scene) {
  screen.hidden = scene;
  sceneScreen.hidden = !scene;
}

// A running day whose minute passes in less time than this has its pace
// on the status line rather than its time: the time would change more
// often than a person reads it, and every change costs the page's thread
// a frame (about a millisecond; the whole of what blend adds to the thread
// in ten seconds is some 2 ms).
const FAST_MINUTE_MS = 10000;
// Whether the worker tells of each new minute (it does at each open).
let ticksWanted = true;

// A day's length as the players' keys say it: in hours, minutes or seconds.
function lengthText(seconds) {
  if (seconds % 3600 === 0) return `${seconds / 3600} h`;
  if (seconds % 60 === 0) return `${seconds / 60} min`;
  return `${seconds} s`;
}

// The status line: what a key just changed, for the two seconds the
// showing keeps its line; otherwise the scene's state, with its time of
// day (or, while it runs fast, its pace) for a scene that follows one.
function sceneStatus(state) {
  const s = window.tintwave.scene;
  if (state.line) {
    statusLine.textContent = state.line;
    return;
  }
  const speed = state.speed[0] / state.speed[1];
  const fast = state.hasDay && !state.paused && state.dayLength * 1000 / 1440 < FAST_MINUTE_MS;
  if (ticksWanted === fast) {
    ticksWanted = !fast;
    setTicks(ticksWanted);
  }
  const time = !state.hasDay ? '' : fast ? `a day in ${lengthText(state.dayLength)}, ` : `${dayTime(state.dayNs)}, `;
  statusLine.textContent = `${s.name}: ${time}${state.paused ? 'paused' : 'playing'}, speed ` +
    `${Number(speed.toFixed(4))}, blend ${state.blend ? 'on' : 'off'}.`;
}

// What the worker says of the room's scene.
const sceneHandlers = {
  opened(m) {
    const s = window.tintwave.scene;
    if (!s.playing) return;
    s.opened = true;
    s.ok = m.ok;
    if (m.ok) {
      sceneScreen.style.setProperty('--ratio', `${m.width * m.shapeX} / ${m.height * m.shapeY}`);
      consolePane.textContent = m.name + ': ' + m.message;
      ticksWanted = true;
      sceneStatus({ speed: m.speed, paused: false, blend: m.blend, hasDay: m.hasDay, dayNs: m.dayNs,
                    dayLength: m.dayLength });
    } else {
      s.playing = false;
      consolePane.textContent = m.name + ': ' + m.message + '\n';
      statusLine.textContent = m.name + ' is not played.';
    }
  },
  state(m) {
    if (window.tintwave.scene.playing) sceneStatus(m);
  },
};

function stopScene() {
  const s = window.tintwave.scene;
  if (!s.playing) return;
  s.playing = false;
  closeScene();
}

async function startScene(source, words) {
  stopRun();
  stopScene();
  const token = reserveScene();
  downloadArea.replaceChildren();
  consolePane.textContent = '';
  statusLine.textContent = '';
  Object.assign(window.tintwave.scene, { name: source.name, playing: true, opened: false, ok: false });
  showScreen(true);
  sceneScreen.focus({ preventScroll: true });
  let bytes;
  try {
    bytes = await source.read();
  } catch (error) {
    if (token !== currentToken()) return;
    window.tintwave.scene.playing = false;
    statusLine.textContent = error.message;
    return;
  }
  if (token !== currentToken()) return;
  giveCanvas('scene', sceneScreen);
  keyTable().then((table) => { keys = table; });
  openScene('scene', source.name, bytes, words, sceneHandlers);
}

// N and P: the next or previous scene of the list, with the same command
// line.
function stepSceneList(by) {
  const paths = Array.from(sceneSelect.options, (o) => o.value).filter(Boolean);
  const at = paths.indexOf(chosenScene);
  const next = at < 0 ? (by > 0 ? 0 : paths.length - 1) : (at + by + paths.length) % paths.length;
  chooseScene(paths[next]);
  startRun();
}

function chooseScene(path) {
  chosenScene = path || null;
  sceneSelect.value = path || '';
  if (chosenScene) {
    chosenFile = null;
    fileInput.value = '';
  }
}

// The keys of a scene: the showing's own in the players' table of keys
// (showing/keys.cpp: Space, B, + and -, and the time of day's . , > < W
// and T), as the scene player reads it, go to it; N, P, F and Esc are the
// page's.
const PAGE_ACTIONS = ['next', 'previous', 'pick', 'fullscreen', 'end'];
let keys = null;
function onSceneKey(event) {
  const s = window.tintwave.scene;
  if (!s.playing || event.ctrlKey || event.altKey || event.metaKey) return;
  const key = event.key;
  const code = key.length === 1 ? key.charCodeAt(0) : 0;
  const action = keys && code > 0 && code < 128 ? keys.codes[code] : undefined;
  let handled = true;
  if (action && !PAGE_ACTIONS.includes(action)) {
    sendKey(code);
  } else if (key === 'n' || key === 'N') {
    stepSceneList(1);
  } else if (key === 'p' || key === 'P') {
    stepSceneList(-1);
  } else if (key === 'f' || key === 'F') {
    if (stage.requestFullscreen) stage.requestFullscreen().then(() => sceneScreen.focus(), () => {});
  } else if (key === 'Escape') {
    stopScene();
    statusLine.textContent = s.name + ' ended.';
  } else {
    handled = false;
  }
  if (handled) event.preventDefault();
}
sceneScreen.addEventListener('keydown', onSceneKey);
document.addEventListener('keydown', (event) => {
  if (active && event.target === document.body) onSceneKey(event);
});
sceneScreen.addEventListener('pointerdown', () => sceneScreen.focus());

// ---- Controls ----

document.getElementById('run').addEventListener('click', () => { startRun(); });
document.getElementById('stop').addEventListener('click', () => {
  stopRun();
  if (window.tintwave.scene.playing) {
    stopScene();
    statusLine.textContent = window.tintwave.scene.name + ' ended.';
  }
});
document.getElementById('fullscreen').addEventListener('click', () => {
  const shown = screen.hidden ? sceneScreen : screen;
  if (stage.requestFullscreen) stage.requestFullscreen().then(() => shown.focus(), () => {});
});
argsField.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') { event.preventDefault(); startRun(); }
});
sampleSelect.addEventListener('change', () => { chosenFile = null; fileInput.value = ''; chooseScene(null); });
sceneSelect.addEventListener('change', () => chooseScene(sceneSelect.value));
fileInput.addEventListener('change', () => {
  if (fileInput.files.length) { chosenFile = fileInput.files[0]; chooseScene(null); }
});
// A dropped file becomes the picture and is shown at once (the page hands
// the room the files dropped on it).
function dropped(file) {
  chosenFile = file;
  chooseScene(null);
  startRun();
}

// For scripts: the run in progress, the screen as drawn, and the time of
// a present with each way of drawing. The screen's pixels are those the
// worker last read back from the canvas; reading run.presentedUploads
// (the uploads they show) or calling screenPixels asks for them again
// once more has been drawn.
window.tintwave = {
  run: null,
  start: startRun,
  stop: stopRun,
  setPicture(file) { chosenFile = file; chooseScene(null); },
  renderer: () => rendererName,
  ticksBetweenUploads() {
    const run = current;
    return run ? (run.lastUploadMs - run.firstUploadMs) * TICKS_PER_MS : 0;
  },
  screenPixels() {
    const s = current && current.showing;
    if (!s) return null;
    askForScreen();
    return drawn.pixels ? drawn.pixels.slice() : null;
  },
  // The time of one present with the named way of drawing, into a canvas
  // of its own, of the showing's screen with the colours from entry
  // cycleStart up turned one place further each time, as the showing
  // turns them; waited out by reading a pixel back.
  measurePresent(name, count, cycleStart) {
    const run = current;
    const s = run && run.showing;
    if (!s) return null;
    const canvas = document.createElement('canvas');
    const way = TintwaveDrawing.make(canvas, name);
    if (way.name !== name) return null;
    way.clear(s.width, s.height);
    const heap = run.module.HEAPU8;
    const colours = new Uint32Array(256);
    for (let i = 0, k = s.dac; i < 256; i++, k += 3) {
      colours[i] = 0xff000000 | (dac8(heap[k + 2]) << 16) | (dac8(heap[k + 1]) << 8) | dac8(heap[k]);
    }
    const view = { width: s.width, height: s.height, pixelsSerial: 1, colours,
                   indices: heap.subarray(s.vram, s.vram + s.width * s.height) };
    const turn = () => {
      const last = colours[255];
      colours.copyWithin(cycleStart + 1, cycleStart, 255);
      colours[cycleStart] = last;
    };
    way.present(view);
    way.finish();
    const started = performance.now();
    for (let i = 0; i < count; i++) {
      turn();
      way.present(view);
      way.finish();
    }
    return (performance.now() - started) / count;
  },
  // The scene shown: its name, whether it plays, whether the player has
  // opened it and read it; and, from the worker, its state, the canvas's
  // pixels, and a pause at a chosen scene time (in nanoseconds).
  scene: {
    name: null, playing: false, opened: false, ok: false,
    state: () => askScene({ type: 'state' }),
    pixels: () => askScene({ type: 'pixels' }),
    seek: (ns) => askScene({ type: 'seek', ns }),
  },
};

// The room's address: ?viewer, or a link that starts a showing,
// ?picture=samples/NAME.bmp&args=OPTIONS, or a scene,
// ?scene=samples/NAME.lbm&args=OPTIONS, the time of day of a scene that
// follows it with &time=HH:MM[:SS] and &day-length=S. Without a picture or
// a scene it shows the picture the form has, the first sample at first.
function enter(params) {
  active = true;
  // The ways of drawing on the page's own thread, for measurePresent.
  loadScript('screen_drawing.js').catch(() => {});
  if (params.has('scene')) {
    const wanted = params.get('scene');
    argsField.value = linkCommandLine(params);
    if (SCENE_PATH.test(wanted)) {
      if (!Array.from(sceneSelect.options, (o) => o.value).includes(wanted)) {
        sceneSelect.add(new Option(baseName(wanted), wanted));
      }
      chooseScene(wanted);
      startRun();
    } else {
      statusLine.textContent = 'The address can name only the page\'s own scenes (samples/NAME.lbm).';
    }
  } else if (params.has('picture') || params.has('args')) {
    const wanted = params.get('picture') || '';
    argsField.value = params.get('args') || '';
    if (wanted === '' || SAMPLE_PATH.test(wanted)) {
      sampleSelect.value = wanted;
      if (sampleSelect.value !== wanted) {
        const option = new Option(baseName(wanted), wanted);
        sampleSelect.add(option);
        sampleSelect.value = wanted;
      }
      startRun();
    } else {
      statusLine.textContent = 'The address can name only the page\'s own samples (samples/NAME.bmp).';
    }
  } else {
    startRun();
  }
}

// Leaving the room ends its showing through its normal end.
function leave() {
  active = false;
  stopRun();
  stopScene();
}

export const viewerRoom = {
  name: 'viewer',
  element: document.getElementById('viewer-room'),
  title: 'Tintwave: the viewer',
  // Today's links and ?viewer name this room.
  takes: (params) => params.has('viewer') || params.has('picture') || params.has('scene') || params.has('args'),
  enter,
  leave,
  dropped,
};
