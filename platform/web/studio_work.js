// SPDX-License-Identifier: MIT
// The studio's work: a picture of colour indices, its 256 colours, the
// ranges that cycle them and, for a scene that follows the time of day,
// its day (the palettes, the timeline or the modes with their keys, and
// the overlays and events it carries). Every edit makes a new state of the
// work (the pixels shared until an edit changes them), kept in a history
// for undo and redo, and written to the browser's storage (IndexedDB) as
// it goes. The scene player reads files into a work and makes a work into
// a scene (studio_work.cpp); this file turns a work to and from the list of
// numbers and the bytes that module speaks in.

// At least this many steps can be undone.
export const HISTORY_STEPS = 500;
// Edits of the same thing within this long are one step (a colour dragged
// across the picker, a rate typed).
const MERGE_MS = 1000;

// The studio's limits, named in its help and the docs.
export const LIMITS = {
  side: 4096,          // the picture's width and height
  ranges: 64,          // ranges a palette holds in the studio
  keys: 96,            // keys of a timeline, or of one mode
  palettes: 256,       // the day's palettes
};

// ---- The scene player's numbers ----

function putText(out, text) {
  const bytes = new TextEncoder().encode(text || '');
  out.push(bytes.length, ...bytes);
}

function putRanges(out, ranges, onlyOn) {
  const list = onlyOn ? ranges.filter((r) => r.on) : ranges;
  out.push(list.length);
  for (const r of list) {
    out.push(r.entries.length, ...r.entries, r.motion, r.reverse ? 1 : 0, r.num, r.den, r.swing, r.started ? 1 : 0);
    putText(out, r.origin);
  }
}

// The numbers of the work as the scene player takes them (the ranges that
// are off are left out: they do not cycle).
export function workNumbers(work) {
  const out = [work.width, work.height, work.colours, work.aspectX, work.aspectY, ...work.palette];
  putRanges(out, work.ranges, true);
  const day = work.day;
  out.push(day ? 1 : 0);
  if (day) {
    out.push(day.timeline ? 1 : 0, day.rounding);
    putText(out, day.name);
    out.push(day.palettes.length);
    for (const p of day.palettes) {
      putText(out, p.name);
      out.push(p.coloursGiven, ...p.colours);
      putRanges(out, p.ranges, true);
    }
    out.push(day.modes.length);
    for (const m of day.modes) {
      putText(out, m.name);
      out.push(m.keys.length);
      for (const k of m.keys) out.push(k.start, k.end, k.palette);
    }
    out.push(day.overlays.length);
    for (const o of day.overlays) {
      putText(out, o.name);
      out.push(o.width, o.height);
    }
    out.push(day.events.length);
    for (const e of day.events) {
      putText(out, e.name);
      out.push(e.overlay, e.duration, e.startX, e.startY, e.endX, e.endY);
    }
  }
  return Float64Array.from(out);
}

// The pixels the scene player takes with the numbers: the picture's, then
// each overlay's.
export function workBytes(work) {
  const overlays = work.day ? work.day.overlays : [];
  const size = work.pixels.length + overlays.reduce((n, o) => n + o.pixels.length, 0);
  const bytes = new Uint8Array(size);
  bytes.set(work.pixels);
  let at = work.pixels.length;
  for (const o of overlays) { bytes.set(o.pixels, at); at += o.pixels.length; }
  return bytes;
}

class Reader {
  constructor(numbers) { this.n = numbers; this.at = 0; }
  next() { return this.n[this.at++]; }
  take(count) { const part = Array.from(this.n.subarray(this.at, this.at + count)); this.at += count; return part; }
  text() { return new TextDecoder().decode(Uint8Array.from(this.take(this.next()))); }
  colours() { return Uint8Array.from(this.take(768)); }
  ranges() {
    const list = [];
    for (let i = 0, count = this.next(); i < count; i++) {
      const entries = this.take(this.next());
      const [motion, reverse, num, den, swing, started] = this.take(6);
      list.push({ entries, motion, reverse: reverse !== 0, num, den, swing, started: started !== 0, origin: this.text(),
                  on: true });
    }
    return list;
  }
}

// A work from the scene player's numbers and bytes for a file just read.
export function workFromNumbers(name, numbers, bytes) {
  const r = new Reader(numbers);
  const [width, height, colours, aspectX, aspectY] = r.take(5);
  const work = { name, width, height, colours, aspectX, aspectY, palette: r.colours(), ranges: r.ranges(),
                 pixels: bytes.slice(0, width * height), day: null };
  if (r.next() === 1) {
    const day = { timeline: r.next() === 1, rounding: r.next(), name: r.text(), palettes: [], modes: [], overlays: [],
                  events: [] };
    for (let i = 0, count = r.next(); i < count; i++) {
      day.palettes.push({ name: r.text(), coloursGiven: r.next(), colours: r.colours(), ranges: r.ranges() });
    }
    for (let i = 0, count = r.next(); i < count; i++) {
      const mode = { name: r.text(), keys: [] };
      for (let k = 0, keys = r.next(); k < keys; k++) {
        const [start, end, palette] = r.take(3);
        mode.keys.push({ start, end, palette });
      }
      day.modes.push(mode);
    }
    let at = width * height;
    for (let i = 0, count = r.next(); i < count; i++) {
      const o = { name: r.text(), width: r.next(), height: r.next() };
      o.pixels = bytes.slice(at, at + o.width * o.height);
      at += o.width * o.height;
      day.overlays.push(o);
    }
    for (let i = 0, count = r.next(); i < count; i++) {
      const name = r.text();
      const [overlay, duration, startX, startY, endX, endY] = r.take(6);
      day.events.push({ name, overlay, duration, startX, startY, endX, endY });
    }
    work.day = day;
  }
  return work;
}

// Colours and ranges from the numbers of a day's state (tw_studio_day_state).
export function stateFromNumbers(numbers) {
  const r = new Reader(numbers);
  return { colours: r.colours(), ranges: r.ranges() };
}

// ---- Copies ----

const copyRanges = (ranges) => ranges.map((r) => ({ ...r, entries: r.entries.slice() }));

// A copy to edit: everything but the pixels, which stay shared until an
// edit replaces them.
export function copyWork(work) {
  const copy = { ...work, palette: work.palette.slice(), ranges: copyRanges(work.ranges) };
  if (work.day) {
    copy.day = {
      ...work.day,
      palettes: work.day.palettes.map((p) => ({ ...p, colours: p.colours.slice(), ranges: copyRanges(p.ranges) })),
      modes: work.day.modes.map((m) => ({ ...m, keys: m.keys.map((k) => ({ ...k })) })),
      overlays: work.day.overlays.slice(),
      events: work.day.events.map((e) => ({ ...e })),
    };
  }
  return copy;
}

// ---- The palette being edited ----

// The colours and ranges that an edit of `which` changes: the base's
// (which < 0) or a palette of the day's.
export function paletteOf(work, which) {
  if (which < 0 || !work.day || !work.day.palettes[which]) return { colours: work.palette, ranges: work.ranges };
  return work.day.palettes[which];
}

export function setPaletteRanges(work, which, ranges) {
  if (which < 0 || !work.day || !work.day.palettes[which]) work.ranges = ranges;
  else work.day.palettes[which].ranges = ranges;
}

// ---- Edits that are more than a field ----

// Exchanges entries a and b: their colours in every palette, and the
// pixels (the picture's and the overlays'), so the picture looks the same.
// The ranges stay where they are: they name places in the palette.
export function exchangeEntries(work, a, b) {
  const swap = (colours) => {
    for (let c = 0; c < 3; c++) {
      const t = colours[a * 3 + c];
      colours[a * 3 + c] = colours[b * 3 + c];
      colours[b * 3 + c] = t;
    }
  };
  const remap = (pixels) => {
    const out = pixels.slice();
    for (let i = 0; i < out.length; i++) {
      if (out[i] === a) out[i] = b;
      else if (out[i] === b) out[i] = a;
    }
    return out;
  };
  swap(work.palette);
  work.pixels = remap(work.pixels);
  if (work.day) {
    for (const p of work.day.palettes) swap(p.colours);
    work.day.overlays = work.day.overlays.map((o) => ({ ...o, pixels: remap(o.pixels) }));
  }
  work.colours = Math.max(work.colours, a + 1, b + 1);
}

// Spreads a gradient over the entries from..to (either way round): each
// channel goes evenly from the first's colour to the last's, rounded to the
// nearest.
export function spreadGradient(colours, from, to) {
  const low = Math.min(from, to);
  const high = Math.max(from, to);
  const n = high - low;
  if (n < 2) return;
  for (let i = 1; i < n; i++) {
    for (let c = 0; c < 3; c++) {
      const a = colours[low * 3 + c];
      const b = colours[high * 3 + c];
      colours[(low + i) * 3 + c] = Math.round(a + (b - a) * i / n);
    }
  }
}

// ---- Rates ----

function gcd(a, b) { while (b) [a, b] = [b, a % b]; return a; }

// A rate typed as a decimal (steps a second): an exact fraction, or null.
export function rateFromText(text) {
  // 4.5, .5 and 4 alike.
  const match = /^\s*(\d{0,7})(?:\.(\d{1,6}))?\s*$/.exec(text);
  if (!match || !(match[1] || match[2])) return null;
  const places = match[2] || '';
  let num = Number(match[1] + places);
  let den = 10 ** places.length;
  if (num === 0) return null;
  const g = gcd(num, den);
  num /= g;
  den /= g;
  return { num, den };
}

// A rate as a decimal of at most four places, exact where it can be.
export function rateText(r) {
  const value = r.num / r.den;
  const text = String(Number(value.toFixed(4)));
  return text;
}

// ---- The history ----

export class History {
  constructor(work) {
    this.states = [work];
    this.at = 0;
    this.lastKey = null;
    this.lastAt = 0;
  }
  get work() { return this.states[this.at]; }
  // A new state after an edit; edits of the same key in quick succession
  // replace the one before instead of adding a step.
  push(work, key = null) {
    const now = performance.now();
    const merge = key !== null && key === this.lastKey && now - this.lastAt < MERGE_MS && this.at > 0 &&
      this.at === this.states.length - 1;
    this.states.length = this.at + 1;
    if (merge) this.states[this.at] = work;
    else this.states.push(work);
    if (this.states.length > HISTORY_STEPS + 1) this.states.shift();
    this.at = this.states.length - 1;
    this.lastKey = key;
    this.lastAt = now;
  }
  canUndo() { return this.at > 0; }
  canRedo() { return this.at < this.states.length - 1; }
  undo() { if (this.canUndo()) this.at--; this.lastKey = null; return this.work; }
  redo() { if (this.canRedo()) this.at++; this.lastKey = null; return this.work; }
}

// ---- The browser's storage ----

const DB_NAME = 'tintwave-studio';
const STORE = 'work';
let db = null;

function openDb() {
  if (!db) {
    db = new Promise((resolve, reject) => {
      const request = indexedDB.open(DB_NAME, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    db.catch(() => { db = null; });
  }
  return db;
}

// The work kept, {work, source, saved}, or null.
export async function loadKept() {
  try {
    const store = (await openDb()).transaction(STORE).objectStore(STORE);
    return await new Promise((resolve) => {
      const request = store.get('current');
      request.onsuccess = () => resolve(request.result || null);
      request.onerror = () => resolve(null);
    });
  } catch {
    return null;
  }
}

// Keeps the work: one write at a time, always of the latest state.
let pending = null;
let writing = null;
export function keep(record) {
  pending = record;
  if (!writing) writing = writeKept();
  return writing;
}
async function writeKept() {
  try {
    while (pending) {
      const record = pending;
      pending = null;
      const database = await openDb();
      await new Promise((resolve) => {
        const transaction = database.transaction(STORE, 'readwrite');
        transaction.objectStore(STORE).put(record, 'current');
        transaction.oncomplete = resolve;
        transaction.onerror = resolve;
        transaction.onabort = resolve;
      });
    }
  } catch {
    // No storage (a private window): the work lives as long as the tab.
  } finally {
    writing = null;
  }
}
// Resolves once everything asked to be kept is written.
export function kept() { return writing || Promise.resolve(); }
