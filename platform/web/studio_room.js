// SPDX-License-Identifier: MIT
// The studio: where a picture becomes a colour-cycling scene. It opens any
// file the player reads (picked, dropped, a sample, or ?studio=samples/NAME)
// through the scene player's readers, shows the picture at 1x to 8x with
// sharp pixels, the palette as a 16 x 16 grid with the ranges as bars over
// it, and previews the work live with the players' showing (so it moves as
// tintwave-play moves it): ranges made by a drag across the grid or by
// picking entries in any order, their rate, direction and order; colours
// picked or typed, spread as gradients or exchanged with the pixels
// remapped; a day's keys on a timeline. Every edit can be undone and is
// kept in the browser's storage; saving writes the file with the scene
// player's writers and offers it as a download.
import { askScene, baseName, blinkEntries, closeScene, dayTime, decodePicture, fetchSample, giveCanvas,
         readAndShowWork, scenePlaying, sendKey, setPace, setWorkDay, showWork } from './page_scenes.js';
import { galleryPieces } from './gallery_room.js';
import { History, LIMITS, copyWork, exchangeEntries, keep, kept, loadKept, paletteOf, rateFromText, rateText,
         setPaletteRanges, spreadGradient, stateFromNumbers, workBytes, workFromNumbers,
         workNumbers } from './studio_work.js';

const SAMPLE_PATH = /^samples\/[A-Za-z0-9_-]+\.(lbm|ilbm|iff|pbm|json|bmp|gif|png)$/;
const MAX_FILE = 64 * 1024 * 1024;
// A chosen entry's pixels blink this long.
const BLINK_MS = 2000;
// The palette grid: 16 x 16 cells of this many pixels.
const CELL = 20;
// A day played in two minutes.
const FAST_DAY_S = 120;
// A new range's rate, steps a second: one that IFF's and Canvas Cycle's
// units both hold exactly (2048 in CRNG's, 2100 in Canvas Cycle's).
const NEW_RATE = { num: 15, den: 2 };
const MOTION = { cycle: 0, swing: 1, backAndForth: 2, sineQuarter: 3, sineHalf: 4 };

const $ = (id) => document.getElementById(id);
const room = $('studio-room');
const screen = $('studio-screen');
const view = $('studio-view');
const grid = $('studio-grid');
const lineBox = $('studio-line');
const pointBox = $('studio-point');
const rangeList = $('studio-ranges');
const hexField = $('studio-hex');
const colourField = $('studio-colour');
const entryBox = $('studio-entry-index');
const zoomSelect = $('studio-zoom');
const nameField = $('studio-name');
const formatSelect = $('studio-format');
const dayBox = $('studio-day');
const timeline = $('studio-timeline');
const clockBox = $('studio-clock');
const modeSelect = $('studio-mode');
const keyTime = $('studio-key-time');
const keyStart = $('studio-key-start');
const keyEnd = $('studio-key-end');
const editingBox = $('studio-editing');
const keysDialog = $('studio-keys');
const askDialog = $('studio-ask');

let router = null;
let active = false;
let history = null;          // the work's states
let source = null;           // what the work came from: a sample path, or a file's name
let saved = true;            // nothing edited since it was opened or saved
let bytesSent = false;       // the scene player has the work's pixels
let sentPixels = null;
let state = null;            // the showing's last state
let zoom = 2;
// The grid's choice: a span anchor..focus (contiguous), the entries picked
// in order (for a range in any order), the range chosen in the list, and
// the palette edited (-1 the base, else a palette of the day's).
let anchor = 0;
let focus = 0;
let picks = [];
let chosenRange = -1;
let editing = -1;
let chosenKey = -1;
let dayMode = 0;
let scrub = 12 * 3600;
let fastDay = false;
let blinkTimer = 0;

const work = () => history && history.work;

// ---- Lines ----

// The status line: what the last action did or why it was refused, until
// the next one.
function say(line) {
  lineBox.textContent = line || '';
}

// ---- Opening ----

// Reads the file and shows it at once (a picture within the limits); a
// file refused leaves the work and its preview as they were.
async function readWork(name, bytes) {
  if (bytes.length > MAX_FILE) return { line: `${name}: too large (above 64 MiB)` };
  const decoded = await decodePicture(bytes);
  let made = null;
  const reply = await readAndShowWork('studio', name, bytes, decoded, 12 * 3600, LIMITS.side, {
    opened(m) {
      bytesSent = false;
      previewOpened(m, made);
    },
    state: took,
  });
  if (!reply.ok) return { line: `${name}: ${reply.message.split('\n')[0]}` };
  made = workFromNumbers(name, reply.numbers, reply.bytes);
  const refused = tooLarge(name, made);
  if (refused && reply.shown) show(true);
  if (refused) return { line: refused };
  sentPixels = made.pixels;
  sentOverlays = made.day ? made.day.overlays : null;
  bytesSent = true;
  return { work: made };
}

// Why the work is over the studio's limits, or null.
function tooLarge(name, made) {
  if (made.width > LIMITS.side || made.height > LIMITS.side) {
    return `${name}: ${made.width} x ${made.height} is larger than the studio's ${LIMITS.side} x ${LIMITS.side}`;
  }
  if (made.day && made.day.palettes.length > LIMITS.palettes) {
    return `${name}: ${made.day.palettes.length} palettes, more than the studio's ${LIMITS.palettes}`;
  }
  const ranges = Math.max(made.ranges.length, ...(made.day ? made.day.palettes.map((p) => p.ranges.length) : []));
  if (ranges > LIMITS.ranges) return `${name}: ${ranges} ranges in a palette, more than the studio's ${LIMITS.ranges}`;
  const mode = made.day && made.day.modes.find((m) => m.keys.length > LIMITS.keys);
  if (mode) return `${name}: ${mode.keys.length} keys in a mode, more than the studio's ${LIMITS.keys}`;
  return null;
}

// Asks before unsaved work is replaced: true to go on.
function mayReplace() {
  if (!history || saved) return Promise.resolve(true);
  return new Promise((resolve) => {
    askDialog.returnValue = '';
    askDialog.showModal();
    askDialog.addEventListener('close', () => resolve(askDialog.returnValue === 'replace'), { once: true });
  });
}

// Opens the bytes as the work; a file refused leaves the work as it was.
async function openBytes(name, bytes, from, { ask = true } = {}) {
  if (ask && !(await mayReplace())) return false;
  const read = await readWork(name, bytes);
  if (!active) return false;
  if (read.line) {
    say(read.line);
    return false;
  }
  start(read.work, from, true, true);
  say(`${name}: ${read.work.width} x ${read.work.height}, ${read.work.ranges.length} ranges` +
      (read.work.day ? `, a day of ${read.work.day.palettes.length} palettes` : ''));
  return true;
}

function start(made, from, isSaved, shown = false) {
  history = new History(made);
  source = from;
  saved = isSaved;
  anchor = focus = 0;
  picks = [];
  chosenRange = made.ranges.length ? 0 : -1;
  editing = -1;
  chosenKey = -1;
  dayMode = 0;
  const firstKey = made.day && made.day.modes[0] && made.day.modes[0].keys[0];
  scrub = firstKey ? firstKey.start : 12 * 3600;
  nameField.value = saveName(made.name, formatSelect.value);
  chooseFormat(made);
  if (!shown) {
    show(true);
  } else if (made.day) {
    // A day of modes holds the mode chosen in the list (the first), as it
    // does after every edit; the file was shown by the day's plan.
    if (!made.day.timeline) show();
    setWorkDay(scrub);
  }
  draw();
  store();
}

async function openSample(path, options = {}) {
  let bytes;
  try {
    bytes = await fetchSample(path);
  } catch (error) {
    say(error.message);
    return false;
  }
  return openBytes(baseName(path), bytes, path, options);
}

async function openFile(file) {
  if (!file) return false;
  if (file.size > MAX_FILE) {
    say(`${file.name}: too large (above 64 MiB)`);
    return false;
  }
  const ok = await openBytes(file.name, new Uint8Array(await file.arrayBuffer()), file.name);
  if (ok && active && location.search !== '?studio') router.rename('?studio');
  return ok;
}

// ---- The preview ----

function daySecondsNow() {
  return state && state.hasDay ? ((Math.floor(state.dayNs / 1e9) % 86400) + 86400) % 86400 : scrub;
}

// Sends the work to the scene player: fresh, or changed in the showing.
function show(fresh = false) {
  const w = work();
  if (!w) return;
  const pixelsChanged = sentPixels !== w.pixels || (w.day && w.day.overlays !== sentOverlays);
  const message = { numbers: workNumbers(w), bytes: fresh || !bytesSent || pixelsChanged ? workBytes(w) : null,
                    daySeconds: fresh ? scrub : daySecondsNow(), mode: modeName(w) };
  sentPixels = w.pixels;
  sentOverlays = w.day ? w.day.overlays : null;
  bytesSent = true;
  showWork('studio', w.name, message, fresh, { opened: (m) => previewOpened(m, w), state: took });
}

function previewOpened(m, w) {
  if (!m.ok) { say(m.message); return; }
  screen.dataset.shape = `${m.shapeX}:${m.shapeY}`;
  sizeScreen(m.width, m.height);
  took(m);
  if (w && w.day && fastDay) setPace(FAST_DAY_S);
}
let sentOverlays = null;

function took(m) {
  if (m.ok === false) { say(m.message); return; }
  state = m;
  $('studio-play').textContent = m.paused ? 'Play' : 'Pause';
  $('studio-play').setAttribute('aria-pressed', String(!m.paused));
  $('studio-blend').setAttribute('aria-pressed', String(m.blend));
  if (m.hasDay) {
    clockBox.textContent = dayTime(m.dayNs);
    if (!draggingKey) drawTimeline();
  }
}

// The mode a day of modes holds in the preview: the one chosen.
function modeName(w) {
  return w.day && !w.day.timeline && w.day.modes[dayMode] ? w.day.modes[dayMode].name : '';
}

function sizeScreen(width = null, height = null) {
  const w = width ? { width, height } : work();
  if (!w) return;
  const [sx, sy] = (screen.dataset.shape || '1:1').split(':').map(Number);
  // Sharp pixels: whole screen pixels for each of the picture's at 1x to
  // 8x, its shape kept by widening (a 4:3 picture of 320 x 200 shows
  // each pixel 6 x 5 at 5x).
  const across = w.width * zoom * (sx >= sy ? sx / sy : 1);
  const down = w.height * zoom * (sy > sx ? sy / sx : 1);
  screen.style.width = `${Math.round(across)}px`;
  screen.style.height = `${Math.round(down)}px`;
}

// ---- Edits ----

// Makes an edit: change(copy) edits a copy of the work; `key` merges
// quick edits of one thing into one step of the history.
function edit(change, key = null) {
  const w = work();
  if (!w) return false;
  const copy = copyWork(w);
  if (change(copy) === false) return false;
  history.push(copy, key);
  saved = false;
  show();
  draw();
  store();
  return true;
}

function undo() {
  if (!history || !history.canUndo()) return;
  history.undo();
  after();
}
function redo() {
  if (!history || !history.canRedo()) return;
  history.redo();
  after();
}
function after() {
  saved = false;
  const w = work();
  if (editing >= 0 && (!w.day || !w.day.palettes[editing])) editing = -1;
  if (chosenKey >= keysOf(w).length) chosenKey = -1;
  chosenRange = Math.min(chosenRange, paletteOf(w, editing).ranges.length - 1);
  show();
  draw();
  store();
}

function store() {
  const w = work();
  if (w) keep({ work: w, source, saved });
}

const edited = () => paletteOf(work(), editing);
const span = () => [Math.min(anchor, focus), Math.max(anchor, focus)];
const hex = (colours, i) => '#' + [0, 1, 2].map((c) => colours[i * 3 + c].toString(16).padStart(2, '0')).join('');

function setColour(index, text, key) {
  // The entry shows its new colour, not the blink.
  clearTimeout(blinkTimer);
  blinkEntries([]);
  const match = /^#?([0-9a-f]{6})$/i.exec(text.trim());
  if (!match) {
    say(`${text} is not a colour: type six hex digits, as #1a2b3c`);
    return;
  }
  const value = parseInt(match[1], 16);
  edit((w) => {
    const colours = paletteOf(w, editing).colours;
    const rgb = [value >> 16, (value >> 8) & 255, value & 255];
    if (rgb.every((v, c) => colours[index * 3 + c] === v)) return false;
    rgb.forEach((v, c) => { colours[index * 3 + c] = v; });
    if (editing < 0) w.colours = Math.max(w.colours, index + 1);
    else w.day.palettes[editing].coloursGiven = Math.max(w.day.palettes[editing].coloursGiven, index + 1);
  }, key);
}

function gradient() {
  const [low, high] = span();
  if (high - low < 2) { say('Choose a span of at least three entries for a gradient (drag across the grid)'); return; }
  edit((w) => spreadGradient(paletteOf(w, editing).colours, low, high));
  say(`Gradient over ${low}-${high}`);
}

function exchange() {
  const pair = picks.length === 2 ? picks : anchor !== focus ? [anchor, focus] : null;
  if (!pair) { say('Choose two entries to exchange: pick two (P or Ctrl+click), or the ends of a span'); return; }
  edit((w) => exchangeEntries(w, pair[0], pair[1]));
  say(`Entries ${pair[0]} and ${pair[1]} exchanged, and the pixels with them`);
}

function addRange() {
  const entries = picks.length >= 2 ? picks.slice() : (() => {
    const [low, high] = span();
    return Array.from({ length: high - low + 1 }, (_, i) => low + i);
  })();
  if (entries.length < 2) { say('A range needs two entries or more: drag across the grid, or pick them in order'); return; }
  if (edited().ranges.length >= LIMITS.ranges) { say(`The studio holds at most ${LIMITS.ranges} ranges a palette`); return; }
  edit((w) => {
    const ranges = paletteOf(w, editing).ranges;
    ranges.push({ entries, motion: MOTION.cycle, reverse: false, num: NEW_RATE.num, den: NEW_RATE.den, swing: 0, started: false,
                  origin: picks.length >= 2 ? 'DRNG' : 'CRNG', on: true });
    setPaletteRanges(w, editing, ranges);
  });
  chosenRange = edited().ranges.length - 1;
  picks = [];
  draw();
}

function changeRange(index, change, key) {
  edit((w) => {
    const r = paletteOf(w, editing).ranges[index];
    if (!r) return false;
    return change(r, paletteOf(w, editing).ranges);
  }, key);
}

function deleteRange(index) {
  changeRange(index, (r, ranges) => { ranges.splice(index, 1); });
  chosenRange = Math.min(chosenRange, edited().ranges.length - 1);
  draw();
}

function moveRange(index, by) {
  const to = index + by;
  if (to < 0 || to >= edited().ranges.length) return;
  changeRange(index, (r, ranges) => { ranges.splice(index, 1); ranges.splice(to, 0, r); });
  chosenRange = to;
  draw();
}

// forward, backward, back and forth; a motion read from a file that the
// studio does not make (the viewer's swing, a sine) stays as it came.
function directionOf(r) {
  if (r.motion === MOTION.cycle) return r.reverse ? 'backward' : 'forward';
  if (r.motion === MOTION.backAndForth && !r.reverse) return 'both';
  return 'kept';
}
function setDirection(r, value) {
  if (value === 'forward' || value === 'backward') {
    r.motion = MOTION.cycle;
    r.reverse = value === 'backward';
  } else if (value === 'both') {
    r.motion = MOTION.backAndForth;
    r.reverse = false;
  }
}

function setRate(index, text) {
  const rate = rateFromText(text);
  if (!rate) { say(`${text} is not a rate: steps a second, a decimal above 0 (as 4.5)`); return false; }
  changeRange(index, (r) => {
    if (r.num * rate.den === rate.num * r.den) return false;
    r.num = rate.num;
    r.den = rate.den;
  }, 'rate' + index);
  return true;
}

// ---- The day ----

const keysOf = (w) => (w.day && w.day.modes[dayMode] ? w.day.modes[dayMode].keys : []);

async function addKey() {
  const w = work();
  if (!w) return;
  if (w.day && keysOf(w).length >= LIMITS.keys) { say(`A mode holds at most ${LIMITS.keys} keys in the studio`); return; }
  if (w.day && w.day.palettes.length >= LIMITS.palettes) { say(`The studio holds at most ${LIMITS.palettes} palettes`); return; }
  const at = Math.round(scrub / 60) * 60;
  if (w.day && keysOf(w).some((k) => k.start === at)) { say(`There is a key at ${dayTime(at * 1e9)} already`); return; }
  // The palette at the scrubber's time, as the scene player shows it.
  const reply = await askScene({ type: 'studio-day-state', seconds: at });
  const copied = stateFromNumbers(reply.numbers);
  edit((c) => {
    if (!c.day) {
      c.day = { timeline: true, rounding: 0, name: '', palettes: [], modes: [{ name: 'day', keys: [] }], overlays: [],
                events: [] };
    }
    // A name of its own: a worlds file tells its palettes by name.
    const stem = `key ${dayTime(at * 1e9).replace(':', '')}`;
    const names = new Set(c.day.palettes.map((p) => p.name));
    let name = stem;
    for (let n = 2; names.has(name); n++) name = `${stem} (${n})`;
    const palette = { name, coloursGiven: c.colours, colours: copied.colours, ranges: copied.ranges };
    c.day.palettes.push(palette);
    const keys = c.day.modes[dayMode].keys;
    const key = { start: at, end: at, palette: c.day.palettes.length - 1 };
    keys.push(key);
    keys.sort((a, b) => a.start - b.start);
  });
  const keys = keysOf(work());
  chosenKey = keys.findIndex((k) => k.start === at);
  editing = keys[chosenKey].palette;
  say(`A key at ${dayTime(at * 1e9)}, a copy of the palette shown then`);
  draw();
}

function deleteKey() {
  const w = work();
  const keys = keysOf(w);
  if (chosenKey < 0 || !keys[chosenKey]) return;
  if (keys.length === 1) { say('A day keeps at least one key'); return; }
  const index = chosenKey;
  edit((c) => { c.day.modes[dayMode].keys.splice(index, 1); });
  chosenKey = -1;
  editing = -1;
  draw();
}

// Moves the chosen key to start at `start` (seconds), its hold span kept.
function moveKey(index, start, end = null, key = null) {
  edit((c) => {
    const keys = c.day.modes[dayMode].keys;
    const k = keys[index];
    if (!k) return false;
    const hold = k.end - k.start;
    const s = Math.max(0, Math.min(86400, Math.round(start)));
    const e = end === null ? Math.min(86400, s + hold) : Math.max(s, Math.min(86400, Math.round(end)));
    if (keys.some((o, i) => i !== index && o.start === s)) return false;
    if (k.start === s && k.end === e) return false;
    k.start = s;
    k.end = c.day.timeline ? s : e;
    keys.sort((a, b) => a.start - b.start);
    chosenKey = keys.indexOf(k);
  }, key);
}

function chooseKey(index) {
  const keys = keysOf(work());
  if (!keys[index]) return;
  chosenKey = index;
  editing = keys[index].palette;
  scrubTo(keys[index].start);
  chosenRange = Math.min(Math.max(chosenRange, 0), edited().ranges.length - 1);
  draw();
}

function editBase() {
  chosenKey = -1;
  editing = -1;
  chosenRange = Math.min(Math.max(chosenRange, 0), edited().ranges.length - 1);
  draw();
}

function scrubTo(seconds) {
  scrub = ((Math.round(seconds) % 86400) + 86400) % 86400;
  setWorkDay(scrub);
  clockBox.textContent = dayTime(scrub * 1e9);
  drawTimeline();
}

function playDay() {
  fastDay = !fastDay;
  setPace(fastDay ? FAST_DAY_S : 86400);
  $('studio-play-day').setAttribute('aria-pressed', String(fastDay));
}

const parseTime = (text) => {
  const m = /^(\d{1,2}):(\d{2})(?::(\d{2}))?$/.exec(text.trim());
  if (!m) return null;
  const s = Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3] || 0);
  return Number(m[1]) <= 24 && Number(m[2]) < 60 && s <= 86400 ? s : null;
};

// ---- Saving ----

const FORMATS = {
  ilbm: { ext: '.lbm', words: 'IFF ILBM' },
  canvas: { ext: '.json', words: 'Canvas Cycle JSON' },
  worlds: { ext: '.json', words: 'worlds file' },
  maker: { ext: '.json', words: 'Living Worlds Maker file' },
  bmp: { ext: '.bmp', words: 'the viewer\'s BMP' },
};

function saveName(name, format) {
  const stem = name.replace(/\.[^.]*$/, '') || 'scene';
  return stem + FORMATS[format].ext;
}

function chooseFormat(w) {
  if (w.day) formatSelect.value = w.day.timeline ? 'worlds' : 'maker';
  else if (!['ilbm', 'canvas', 'bmp'].includes(formatSelect.value)) formatSelect.value = 'ilbm';
  nameField.value = saveName(nameField.value || w.name, formatSelect.value);
}

async function save() {
  const w = work();
  if (!w) return;
  const name = nameField.value.trim();
  if (!name || /[\\/]/.test(name)) { say('Give the file a name (no / or \\)'); nameField.focus(); return; }
  const off = paletteOf(w, -1).ranges.filter((r) => !r.on).length;
  const reply = await askScene({ type: 'studio-write', format: formatSelect.value, numbers: workNumbers(w),
                                 bytes: workBytes(w) });
  if (!reply.ok) {
    say(`${name}: ${reply.message.split('\n')[0]}`);
    return;
  }
  // Only a whole file is offered: the writer gave it all, read back.
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([reply.bytes], { type: 'application/octet-stream' }));
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  await adoptSaved(w, reply.bytes);
  saved = true;
  store();
  window.tintwave.studio.lastSave = { name, bytes: reply.bytes, notes: reply.notes };
  const notes = [...(reply.notes || []), ...(off ? [`${off} ${off === 1 ? 'range is' : 'ranges are'} off and not saved`] : [])];
  say([`Saved ${name} (${FORMATS[formatSelect.value].words}, ${reply.bytes.length} bytes)`, ...notes].join("; "));
}

// What a format stores otherwise than the work had it (a rate at the
// nearest of its steps; a Living Worlds Maker file's own rules of stepping
// and fading) becomes the work's, as one step of the history, so that the
// preview goes on showing what the saved file plays.
async function adoptSaved(w, bytes) {
  const reply = await askScene({ type: 'studio-read', bytes: bytes.slice(), decoded: null });
  if (!reply.ok || work() !== w) return;
  const back = workFromNumbers(w.name, reply.numbers, reply.bytes);
  const lists = (x) => [x.ranges, ...(x.day ? x.day.palettes.map((p) => p.ranges) : [])];
  const mine = lists(w).map((l) => l.filter((r) => r.on));
  const theirs = lists(back);
  if (mine.length !== theirs.length) return;
  const same = (a, b) => b && a.entries.join() === b.entries.join();
  const differs = mine.some((list, i) => list.some((r, k) => same(r, theirs[i][k]) &&
    (r.num * theirs[i][k].den !== theirs[i][k].num * r.den || r.started !== theirs[i][k].started))) ||
    (w.day && back.day && w.day.rounding !== back.day.rounding);
  if (!differs) return;
  edit((c) => {
    lists(c).forEach((list, i) => list.filter((r) => r.on).forEach((r, k) => {
      const t = theirs[i][k];
      if (same(r, t)) Object.assign(r, { num: t.num, den: t.den, started: t.started });
    }));
    if (c.day && back.day) c.day.rounding = back.day.rounding;
  });
}

// ---- Drawing the grid, the list and the timeline ----

const gridContext = grid.getContext('2d');
const LANES = 3;

function draw() {
  const w = work();
  room.classList.toggle('empty', !w);
  if (!w) return;
  drawGrid();
  drawEntry();
  drawRanges();
  drawDay();
  $('studio-undo').disabled = !history.canUndo();
  $('studio-redo').disabled = !history.canRedo();
}

function drawGrid() {
  const { colours, ranges } = edited();
  const g = gridContext;
  g.clearRect(0, 0, grid.width, grid.height);
  for (let i = 0; i < 256; i++) {
    const x = (i % 16) * CELL;
    const y = Math.floor(i / 16) * CELL;
    g.fillStyle = hex(colours, i);
    g.fillRect(x + 1, y + 1, CELL - 2, CELL - 2);
  }
  // The ranges as bars along the bottom of their cells, one lane each (of
  // three), the chosen one brighter and on top.
  const order = ranges.map((_, i) => i).filter((i) => i !== chosenRange);
  if (chosenRange >= 0 && ranges[chosenRange]) order.push(chosenRange);
  for (const r of order) {
    const range = ranges[r];
    const lane = r % LANES;
    g.fillStyle = r === chosenRange ? '#ffd24a' : range.on ? '#e8e8e8' : '#777';
    for (const e of range.entries) {
      const x = (e % 16) * CELL;
      const y = Math.floor(e / 16) * CELL + CELL - 4 - lane * 5;
      g.strokeStyle = '#000';
      g.fillRect(x, y, CELL, 4);
      g.strokeRect(x + 0.5, y + 0.5, CELL - 1, 3);
    }
  }
  // The span chosen, and the picks with their order.
  const [low, high] = span();
  g.lineWidth = 2;
  g.strokeStyle = '#fff';
  for (let i = low; i <= high; i++) g.strokeRect((i % 16) * CELL + 1, Math.floor(i / 16) * CELL + 1, CELL - 2, CELL - 2);
  g.strokeStyle = '#ff3';
  g.strokeRect((focus % 16) * CELL + 1, Math.floor(focus / 16) * CELL + 1, CELL - 2, CELL - 2);
  g.font = 'bold 10px sans-serif';
  picks.forEach((e, n) => {
    const x = (e % 16) * CELL;
    const y = Math.floor(e / 16) * CELL;
    g.fillStyle = '#000';
    g.fillRect(x + 2, y + 2, 12, 11);
    g.fillStyle = '#ff3';
    g.fillText(String(n + 1), x + 3, y + 11);
  });
  g.lineWidth = 1;
  const inRanges = ranges.map((r, i) => (r.entries.includes(focus) ? i + 1 : 0)).filter(Boolean);
  grid.setAttribute('aria-label', `Palette: entry ${focus}, ${hex(colours, focus)}` +
    (low !== high ? `, span ${low}-${high}` : '') + (picks.length ? `, picked ${picks.join(' ')}` : '') +
    (inRanges.length ? `, in range ${inRanges.join(', ')}` : ''));
}

function drawEntry() {
  const { colours } = edited();
  entryBox.textContent = String(focus);
  if (document.activeElement !== hexField) hexField.value = hex(colours, focus);
  colourField.value = hex(colours, focus);
}

function rangeName(r) {
  const contiguous = r.entries.every((e, i) => i === 0 || e === r.entries[i - 1] + 1);
  if (contiguous) return `${r.entries[0]}-${r.entries[r.entries.length - 1]}`;
  const list = r.entries.length > 6 ? r.entries.slice(0, 6).join(',') + ',…' : r.entries.join(',');
  return `${list} (picked)`;
}

// The list as last drawn: made again only when a range or the choice
// changed, so that a colour's edit does not lay the page out again.
let drawnRanges = '';

function drawRanges() {
  const { ranges } = edited();
  const drawing = JSON.stringify([ranges, chosenRange]);
  if (drawing === drawnRanges) return;
  drawnRanges = drawing;
  $('studio-range-count').textContent = `${ranges.length}`;
  rangeList.replaceChildren(...ranges.map((r, i) => {
    const item = document.createElement('li');
    item.className = i === chosenRange ? 'chosen' : '';
    item.dataset.index = String(i);
    const pick = document.createElement('button');
    pick.className = 'range-name';
    pick.textContent = rangeName(r);
    pick.setAttribute('aria-pressed', String(i === chosenRange));
    pick.addEventListener('click', () => chooseRange(i));
    const rate = document.createElement('input');
    rate.className = 'range-rate';
    rate.inputMode = 'decimal';
    rate.value = rateText(r);
    rate.setAttribute('aria-label', `Range ${i + 1}: steps a second`);
    rate.addEventListener('change', () => { if (!setRate(i, rate.value)) rate.value = rateText(r); });
    const direction = document.createElement('select');
    direction.className = 'range-direction';
    direction.setAttribute('aria-label', `Range ${i + 1}: direction`);
    for (const [value, words] of [['forward', 'Forward'], ['backward', 'Backward'], ['both', 'Back and forth']]) {
      direction.add(new Option(words, value));
    }
    if (directionOf(r) === 'kept') direction.add(new Option('As read', 'kept'));
    direction.value = directionOf(r);
    direction.addEventListener('change', () => changeRange(i, (x) => setDirection(x, direction.value)));
    const on = document.createElement('input');
    on.type = 'checkbox';
    on.checked = r.on;
    on.setAttribute('aria-label', `Range ${i + 1}: on`);
    on.addEventListener('change', () => changeRange(i, (x) => { x.on = on.checked; }));
    const label = document.createElement('label');
    label.append(on, ' on');
    const buttons = [['↑', 'up', () => moveRange(i, -1)], ['↓', 'down', () => moveRange(i, 1)],
                     ['×', 'delete', () => deleteRange(i)]].map(([text, what, act]) => {
      const b = document.createElement('button');
      b.textContent = text;
      b.setAttribute('aria-label', `Range ${i + 1}: ${what}`);
      b.addEventListener('click', act);
      return b;
    });
    const steps = document.createElement('span');
    steps.textContent = '/s';
    item.append(pick, rate, steps, direction, label, ...buttons);
    return item;
  }));
}

function chooseRange(i) {
  chosenRange = i;
  const r = edited().ranges[i];
  if (r) {
    const contiguous = r.entries.every((e, k) => k === 0 || e === r.entries[k - 1] + 1);
    if (contiguous) { anchor = r.entries[0]; focus = r.entries[r.entries.length - 1]; picks = []; }
    else { picks = r.entries.slice(); focus = r.entries[0]; anchor = focus; }
  }
  draw();
}

let draggingKey = null;
const timelineContext = timeline.getContext('2d');

function drawDay() {
  const w = work();
  dayBox.classList.toggle('no-day', !w.day);
  $('studio-day-controls').hidden = !w.day;
  modeSelect.hidden = !w.day || w.day.timeline;
  keyTime.parentElement.hidden = !w.day || !w.day.timeline;
  keyStart.parentElement.hidden = keyEnd.parentElement.hidden = !w.day || w.day.timeline;
  if (w.day) {
    if (modeSelect.options.length !== w.day.modes.length ||
        [...modeSelect.options].some((o, i) => o.text !== w.day.modes[i].name)) {
      modeSelect.replaceChildren(...w.day.modes.map((m, i) => new Option(m.name || `mode ${i + 1}`, String(i))));
    }
    modeSelect.value = String(dayMode);
    const k = keysOf(w)[chosenKey];
    if (k) {
      if (document.activeElement !== keyTime) keyTime.value = dayTime(k.start * 1e9, k.start % 60 !== 0);
      if (document.activeElement !== keyStart) keyStart.value = dayTime(k.start * 1e9, k.start % 60 !== 0);
      if (document.activeElement !== keyEnd) keyEnd.value = k.end >= 86400 ? '24:00' : dayTime(k.end * 1e9, k.end % 60 !== 0);
    }
    for (const field of [keyTime, keyStart, keyEnd, $('studio-delete-key')]) field.disabled = !k;
  }
  editingBox.textContent = editing < 0 ? 'Editing the base palette'
    : `Editing ${w.day.palettes[editing].name || 'palette ' + (editing + 1)}` +
      (keysOf(w)[chosenKey] ? ` (the key at ${dayTime(keysOf(w)[chosenKey].start * 1e9)})` : '');
  $('studio-edit-base').disabled = editing < 0;
  measureTimeline();
  drawTimeline();
}

// The strip's width in pixels, measured when the page is laid out anyway
// (an edit, a resize), not at every state the preview sends.
let timelineWidth = 600;
function measureTimeline() {
  timelineWidth = Math.max(240, Math.round(timeline.getBoundingClientRect().width || 600));
}

function drawTimeline() {
  const w = work();
  const width = timelineWidth;
  if (timeline.width !== width) timeline.width = width;
  const g = timelineContext;
  const h = timeline.height;
  g.fillStyle = '#111';
  g.fillRect(0, 0, width, h);
  const x = (seconds) => (seconds / 86400) * (width - 1);
  g.fillStyle = '#555';
  g.font = '10px sans-serif';
  for (let hour = 0; hour <= 24; hour += 3) {
    g.fillRect(Math.round(x(hour * 3600)), h - 10, 1, 10);
    if (hour < 24) g.fillText(String(hour).padStart(2, '0'), Math.round(x(hour * 3600)) + 2, h - 1);
  }
  if (w && w.day) {
    keysOf(w).forEach((k, i) => {
      const p = w.day.palettes[k.palette];
      const c = p ? p.colours : w.palette;
      // A key shows as a swatch of its palette's colours, over its hold span.
      const left = x(k.start);
      const span = Math.max(8, x(k.end) - left);
      for (let s = 0; s < 8; s++) {
        g.fillStyle = hex(c, Math.floor((s * 255) / 7));
        g.fillRect(left - 4 + s * (span / 8), 6, Math.ceil(span / 8), 20);
      }
      g.strokeStyle = i === chosenKey ? '#ffd24a' : '#ddd';
      g.lineWidth = i === chosenKey ? 3 : 1;
      g.strokeRect(left - 4, 6, span, 20);
    });
  }
  const seconds = state && state.hasDay ? daySecondsNow() : scrub;
  g.fillStyle = '#fc6';
  g.fillRect(Math.round(x(seconds)) - 1, 0, 2, h);
  g.lineWidth = 1;
  timeline.setAttribute('aria-valuenow', String(seconds));
  timeline.setAttribute('aria-valuetext', dayTime(seconds * 1e9));
}

// ---- Pointing, dragging ----

function entryAt(event) {
  const r = grid.getBoundingClientRect();
  const col = Math.floor(((event.clientX - r.left) / r.width) * 16);
  const row = Math.floor(((event.clientY - r.top) / r.height) * 16);
  if (col < 0 || col > 15 || row < 0 || row > 15) return -1;
  return row * 16 + col;
}

let gridDrag = false;
grid.addEventListener('pointerdown', (event) => {
  if (!work()) return;
  const e = entryAt(event);
  if (e < 0) return;
  grid.focus();
  if (event.ctrlKey || event.metaKey) {
    pick(e);
    return;
  }
  picks = [];
  if (!event.shiftKey) anchor = e;
  focus = e;
  gridDrag = true;
  grid.setPointerCapture(event.pointerId);
  blink([e]);
  draw();
});
grid.addEventListener('pointermove', (event) => {
  if (!gridDrag) return;
  const e = entryAt(event);
  if (e >= 0 && e !== focus) { focus = e; draw(); }
});
grid.addEventListener('pointerup', () => {
  if (!gridDrag) return;
  gridDrag = false;
  const [low, high] = span();
  if (high > low) blink(Array.from({ length: high - low + 1 }, (_, i) => low + i));
});

function pick(e) {
  const at = picks.indexOf(e);
  if (at >= 0) picks.splice(at, 1); else picks.push(e);
  focus = e;
  anchor = e;
  blink([e]);
  draw();
}

// Esc: no picks, no span, and the entries shown in their own colours.
function letGo() {
  picks = [];
  anchor = focus;
  clearTimeout(blinkTimer);
  blinkEntries([]);
  draw();
}

function blink(entries) {
  blinkEntries(entries);
  clearTimeout(blinkTimer);
  blinkTimer = setTimeout(() => blinkEntries([]), BLINK_MS);
}

// The pixel pointed at: its place, its index and its colour.
screen.addEventListener('pointermove', (event) => {
  const w = work();
  if (!w) return;
  const r = screen.getBoundingClientRect();
  const x = Math.floor(((event.clientX - r.left) / r.width) * w.width);
  const y = Math.floor(((event.clientY - r.top) / r.height) * w.height);
  if (x < 0 || y < 0 || x >= w.width || y >= w.height) return;
  const index = w.pixels[y * w.width + x];
  pointBox.textContent = `${x}, ${y}: entry ${index} ${hex(edited().colours, index)}`;
});
screen.addEventListener('pointerleave', () => { pointBox.textContent = ''; });
// A click on a pixel chooses its entry, which blinks.
screen.addEventListener('click', (event) => {
  const w = work();
  if (!w || panned) return;
  const r = screen.getBoundingClientRect();
  const x = Math.floor(((event.clientX - r.left) / r.width) * w.width);
  const y = Math.floor(((event.clientY - r.top) / r.height) * w.height);
  if (x < 0 || y < 0 || x >= w.width || y >= w.height) return;
  anchor = focus = w.pixels[y * w.width + x];
  picks = [];
  blink([focus]);
  draw();
});

// Panning: a drag with the middle button, or with the left one and Alt
// held; and the arrow keys on the picture.
let pan = null;
let panned = false;
view.addEventListener('pointerdown', (event) => {
  panned = false;
  if (!(event.button === 1 || event.altKey)) return;
  event.preventDefault();
  pan = { x: event.clientX, y: event.clientY, left: view.scrollLeft, top: view.scrollTop, id: event.pointerId };
  view.setPointerCapture(event.pointerId);
});
view.addEventListener('pointermove', (event) => {
  if (!pan || pan.id !== event.pointerId) return;
  view.scrollLeft = pan.left - (event.clientX - pan.x);
  view.scrollTop = pan.top - (event.clientY - pan.y);
  panned = true;
});
view.addEventListener('pointerup', () => { pan = null; });

function setZoom(to) {
  const value = Math.max(1, Math.min(8, to));
  if (value === zoom) return;
  // The middle of the view stays where it is.
  const cx = (view.scrollLeft + view.clientWidth / 2) / zoom;
  const cy = (view.scrollTop + view.clientHeight / 2) / zoom;
  zoom = value;
  zoomSelect.value = String(zoom);
  sizeScreen();
  view.scrollLeft = cx * zoom - view.clientWidth / 2;
  view.scrollTop = cy * zoom - view.clientHeight / 2;
}

// The timeline: a click scrubs, a key dragged moves.
function timelineSeconds(event) {
  const r = timeline.getBoundingClientRect();
  return Math.max(0, Math.min(86399, ((event.clientX - r.left) / r.width) * 86400));
}
timeline.addEventListener('pointerdown', (event) => {
  const w = work();
  if (!w) return;
  timeline.focus();
  const s = timelineSeconds(event);
  const r = timeline.getBoundingClientRect();
  const near = 6 * 86400 / r.width;
  const keys = keysOf(w);
  const hit = keys.findIndex((k) => s >= k.start - near && s <= Math.max(k.end, k.start) + near);
  if (hit >= 0) {
    chooseKey(hit);
    draggingKey = { index: hit, from: s, start: keys[hit].start, moved: false };
    timeline.setPointerCapture(event.pointerId);
  } else {
    scrubTo(s);
  }
});
timeline.addEventListener('pointermove', (event) => {
  if (!draggingKey) return;
  const s = timelineSeconds(event);
  const start = Math.round((draggingKey.start + s - draggingKey.from) / 60) * 60;
  if (start !== keysOf(work())[chosenKey].start) {
    moveKey(chosenKey, start, null, 'key-drag');
    draggingKey.moved = true;
    scrubTo(keysOf(work())[chosenKey].start);
  }
});
timeline.addEventListener('pointerup', () => { draggingKey = null; drawTimeline(); });

// ---- Keys ----

// The studio's keys, in the order the help lists them: what is pressed,
// what it does, and the action.
const KEYS = [
  ['Ctrl+Z', 'Undo', () => undo()],
  ['Ctrl+Shift+Z, Ctrl+Y', 'Redo', () => redo()],
  ['Ctrl+O', 'Open a file', () => $('studio-file').click()],
  ['Ctrl+S', 'Save under the name given', () => save()],
  ['Space', 'Pause the preview, go on', () => act('pause')],
  ['B', 'Blend on, off', () => act('blend')],
  ['1 to 8', 'Zoom 1× to 8×', null],
  ['+ and −', 'Zoom in, out', null],
  ['Arrows', 'On the palette: the entry chosen (Shift: the span); on the picture: pan', null],
  ['Home, End', 'The first, the last entry', null],
  ['P', 'Pick the entry chosen, for a range in any order (Ctrl+click does too)', () => pick(focus)],
  ['Esc', 'Let go of the picks and the span, and stop the blinking', () => letGo()],
  ['R', 'A new range: the picks in their order, or the span', () => addRange()],
  ['Tab in the ranges', 'Each range\'s rate, direction, on, order, delete', null],
  ['[ and ]', 'The range chosen: the one before, the next', () => {}],
  ['Delete', 'Delete the range chosen', () => { if (chosenRange >= 0) deleteRange(chosenRange); }],
  ['Alt+↑, Alt+↓', 'Move the range chosen up, down the list', null],
  ['D', 'The range chosen: the next direction', () => nextDirection()],
  ['O', 'The range chosen: on, off', () => toggleRange()],
  ['< and >', 'The range chosen: one step a second slower, faster', null],
  ['C', 'Type the colour of the entry chosen', () => { hexField.focus(); hexField.select(); }],
  ['G', 'Spread a gradient over the span', () => gradient()],
  ['X', 'Exchange two entries (two picks, or the span\'s ends), the pixels with them', () => exchange()],
  ['K', 'A day\'s key at the scrubber\'s time, a copy of the palette then', () => addKey()],
  ['Shift+Delete', 'Delete the day\'s key chosen', () => deleteKey()],
  [', and .', 'The scrubber a quarter of an hour back, on (Shift: an hour)', null],
  ['N and M', 'The day\'s key before, the next', null],
  ['E', 'Edit the base palette', () => editBase()],
  ['W', 'Play the day in two minutes, or stop', () => playDay()],
  ['?', 'These keys', () => showKeys()],
];

function act(action) {
  if (!scenePlaying()) return;
  // The players' own keys, by the table the scene player reads.
  sendKey(action === 'pause' ? 32 : 98);
}

function nextDirection() {
  const r = edited().ranges[chosenRange];
  if (!r) return;
  const order = ['forward', 'backward', 'both'];
  const next = order[(order.indexOf(directionOf(r)) + 1) % order.length];
  changeRange(chosenRange, (x) => setDirection(x, next));
}

function toggleRange() {
  if (chosenRange >= 0) changeRange(chosenRange, (x) => { x.on = !x.on; });
}

function stepRate(by) {
  const r = edited().ranges[chosenRange];
  if (!r) return;
  const value = Math.max(1, Math.round(r.num / r.den) + by);
  setRate(chosenRange, String(value));
}

function showKeys() {
  const list = $('studio-key-list');
  if (!list.children.length) {
    for (const [keys, words] of KEYS) {
      const row = document.createElement('tr');
      const k = document.createElement('td');
      keys.split(', ').forEach((name, i) => {
        if (i) k.append(', ');
        const kbd = document.createElement('kbd');
        kbd.textContent = name;
        k.append(kbd);
      });
      const w = document.createElement('td');
      w.textContent = words;
      row.append(k, w);
      list.append(row);
    }
  }
  if (!keysDialog.open) keysDialog.showModal();
}

function moveFocus(to, extend) {
  focus = Math.max(0, Math.min(255, to));
  if (!extend) anchor = focus;
  blink([focus]);
  draw();
}

function onKey(event) {
  if (!active || keysDialog.open || askDialog.open) return;
  const target = event.target;
  const ctrl = event.ctrlKey || event.metaKey;
  const key = event.key;
  if (ctrl && !event.altKey) {
    const lower = key.toLowerCase();
    const inField = target.matches('input[type=text], input:not([type]), input[inputmode]');
    if (lower === 'z' && !inField) { event.preventDefault(); if (event.shiftKey) redo(); else undo(); return; }
    if (lower === 'y' && !inField) { event.preventDefault(); redo(); return; }
    if (lower === 's') { event.preventDefault(); save(); return; }
    if (lower === 'o') { event.preventDefault(); $('studio-file').click(); return; }
    return;
  }
  // A field keeps its own keys; a button and a select their Space and
  // Enter and arrows.
  if (target.matches('input:not([type=checkbox]), textarea')) {
    if (key === 'Enter' && target.matches('#studio-hex')) { setColour(focus, hexField.value, null); hexField.blur(); }
    if (key === 'Escape') target.blur();
    return;
  }
  if (target.matches('select') && (key.startsWith('Arrow') || key === ' ' || key === 'Enter')) return;
  if (target.matches('button, input[type=checkbox]') && (key === ' ' || key === 'Enter')) return;
  const onGrid = target === grid;
  const onView = target === view || target === screen;
  const onTimeline = target === timeline;
  let done = true;
  if (event.altKey && (key === 'ArrowUp' || key === 'ArrowDown')) {
    if (chosenRange >= 0) moveRange(chosenRange, key === 'ArrowUp' ? -1 : 1);
  } else if (event.altKey) {
    done = false;
  } else if (onGrid && key.startsWith('Arrow')) {
    const by = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -16, ArrowDown: 16 }[key];
    moveFocus(focus + by, event.shiftKey);
  } else if (onGrid && (key === 'Home' || key === 'End')) {
    moveFocus(key === 'Home' ? 0 : 255, event.shiftKey);
  } else if (onView && key.startsWith('Arrow')) {
    const step = 40;
    view.scrollLeft += { ArrowLeft: -step, ArrowRight: step }[key] || 0;
    view.scrollTop += { ArrowUp: -step, ArrowDown: step }[key] || 0;
  } else if (onTimeline && (key === 'ArrowLeft' || key === 'ArrowRight')) {
    scrubTo(scrub + (key === 'ArrowLeft' ? -60 : 60) * (event.shiftKey ? 60 : 15));
  } else if (key >= '1' && key <= '8') {
    setZoom(Number(key));
  } else if (key === '+' || key === '=') {
    setZoom(zoom + 1);
  } else if (key === '-') {
    setZoom(zoom - 1);
  } else if (key === ' ') {
    act('pause');
  } else if (key === 'Delete' && event.shiftKey) {
    deleteKey();
  } else if (key === 'Delete' || key === 'Backspace') {
    if (chosenRange >= 0) deleteRange(chosenRange);
  } else if (key === '[' || key === ']') {
    const count = edited().ranges.length;
    if (count) chooseRange((Math.max(chosenRange, 0) + (key === '[' ? count - 1 : 1)) % count);
  } else if (key === '<' || key === '>') {
    stepRate(key === '<' ? -1 : 1);
  } else if (key === ',' || key === '.') {
    scrubTo(scrub + (key === ',' ? -900 : 900));
  } else if (key === ';' || key === ':') {
    scrubTo(scrub + (key === ';' ? -3600 : 3600));
  } else if (key === 'n' || key === 'm') {
    const keys = keysOf(work());
    if (keys.length) chooseKey(((chosenKey < 0 ? 0 : chosenKey) + (key === 'n' ? keys.length - 1 : 1)) % keys.length);
  } else if (key === 'Escape') {
    letGo();
  } else {
    const letter = key.length === 1 ? key.toLowerCase() : '';
    const found = { '?': '?', p: 'P', r: 'R', d: 'D', o: 'O', c: 'C', g: 'G', x: 'X', k: 'K', e: 'E', w: 'W', b: 'B' }[letter || key];
    const row = found && KEYS.find(([keys]) => keys === found);
    if (row && row[2]) row[2](); else done = false;
  }
  if (done) event.preventDefault();
}
document.addEventListener('keydown', onKey);

// ---- Controls ----

$('studio-play').addEventListener('click', () => act('pause'));
$('studio-blend').addEventListener('click', () => act('blend'));
$('studio-undo').addEventListener('click', undo);
$('studio-redo').addEventListener('click', redo);
$('studio-save').addEventListener('click', save);
$('studio-help').addEventListener('click', showKeys);
$('studio-add-range').addEventListener('click', addRange);
$('studio-gradient').addEventListener('click', gradient);
$('studio-exchange').addEventListener('click', exchange);
$('studio-pick').addEventListener('click', () => pick(focus));
$('studio-add-key').addEventListener('click', addKey);
$('studio-delete-key').addEventListener('click', deleteKey);
$('studio-edit-base').addEventListener('click', editBase);
$('studio-play-day').addEventListener('click', playDay);
zoomSelect.addEventListener('change', () => setZoom(Number(zoomSelect.value)));
formatSelect.addEventListener('change', () => { nameField.value = saveName(nameField.value, formatSelect.value); });
colourField.addEventListener('input', () => setColour(focus, colourField.value, 'colour' + editing + ':' + focus));
hexField.addEventListener('change', () => setColour(focus, hexField.value, null));
modeSelect.addEventListener('change', () => {
  dayMode = Number(modeSelect.value);
  chosenKey = -1;
  editing = -1;
  show();
  draw();
});
keyTime.addEventListener('change', () => {
  const s = parseTime(keyTime.value);
  if (s === null || s >= 86400) { say(`${keyTime.value} is not a time of day: HH:MM, 00:00 to 23:59`); return; }
  moveKey(chosenKey, s);
  scrubTo(s);
});
for (const field of [keyStart, keyEnd]) {
  field.addEventListener('change', () => {
    const k = keysOf(work())[chosenKey];
    if (!k) return;
    const s = parseTime(keyStart.value);
    const e = parseTime(keyEnd.value);
    if (s === null || e === null || e < s) { say('A key holds from its start to its end: HH:MM each, the end not before the start'); return; }
    moveKey(chosenKey, s, e);
  });
}
$('studio-file').addEventListener('change', () => {
  const input = $('studio-file');
  if (input.files.length) {
    const file = input.files[0];
    input.value = '';
    openFile(file);
  }
});
$('studio-sample').addEventListener('change', () => {
  const select = $('studio-sample');
  const path = select.value;
  select.value = '';
  if (path) openSample(path).then((ok) => { if (ok) router.rename('?studio=' + path); });
});
window.addEventListener('resize', () => { if (active) { measureTimeline(); drawTimeline(); } });

// ---- The room ----

function studioApi() {
  return {
    get work() { return work(); },
    get saved() { return saved; },
    get source() { return source; },
    get editing() { return editing; },
    lastSave: null,
    state: () => askScene({ type: 'state' }),
    pixels: () => askScene({ type: 'pixels' }),
    seek: (ns) => askScene({ type: 'seek', ns }),
    kept,
    scrubTo: (seconds) => scrubTo(seconds),
  };
}

async function fillSamples() {
  const select = $('studio-sample');
  if (select.options.length > 1) return;
  try {
    for (const piece of await galleryPieces()) select.add(new Option(piece.title + ' · ' + piece.file, piece.path));
  } catch {
    // No gallery list: the samples can still be opened by address.
  }
}

async function enter(params, page) {
  router = page;
  active = true;
  window.tintwave.studio = studioApi();
  giveCanvas('studio', screen);
  fillSamples();
  const wanted = params.get('studio');
  const path = wanted && SAMPLE_PATH.test(wanted) ? wanted : null;
  if (wanted && !path) say('The address can name only the page\'s own samples (samples/NAME).');
  const file = held;
  held = null;
  if (!history) {
    // The work as it was left: a reload or a tab closed loses nothing.
    const keptWork = await loadKept();
    if (!active) return;
    if (keptWork && keptWork.work) {
      start(keptWork.work, keptWork.source, keptWork.saved);
      window.tintwave.studio.restored = true;
    }
  } else {
    show(true);
    draw();
  }
  // Another file asked for: opened, asking first when the work has edits
  // not saved.
  if (file) await openFile(file);
  else if (path && path !== source) await openSample(path);
  else if (!history) await openSample('samples/harbour.lbm', { ask: false });
  // The address names the work shown: its sample, or none for a file.
  const shownQuery = source && SAMPLE_PATH.test(source) ? '?studio=' + source : '?studio';
  if (active && location.search !== shownQuery) router.rename(shownQuery);
  if (active) window.tintwave.studio.ready = true;
  // The PNG and GIF decoders, ahead of the first such file.
  setTimeout(() => import('./page_pictures.js').then((m) => m.preloadDecoders()), 0);
}

function leave() {
  active = false;
  clearTimeout(blinkTimer);
  if (keysDialog.open) keysDialog.close();
  if (askDialog.open) askDialog.close();
  closeScene();
  bytesSent = false;
  state = null;
}

let held = null;   // a file of the person's own, from the player's Edit

export const studioRoom = {
  hold(file) { held = file; },
  name: 'studio',
  element: room,
  title: 'Tintwave · Studio',
  takes: (params) => params.has('studio'),
  enter,
  leave,
  dropped: (file) => openFile(file),
};
