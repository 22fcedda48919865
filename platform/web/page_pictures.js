// SPDX-License-Identifier: MIT
// PNG and GIF files decoded in the page, so that the scene player and the
// studio read them as the host's readers do: fast-png (with fflate's
// inflate) for PNG and omggif for GIF, both from the npm registry at the
// versions the build locks, served from the page's own vendor/ folder and
// loaded only when such a file is first opened. What comes out is the
// decoders' plain data (a PNG's indices and palette or its 8-bit red,
// green, blue and alpha; a GIF's first image, its place on the screen and
// its colour table), which the scene player turns into a picture by the
// readers' own rules (formats/decoded_picture.h). They were chosen over the
// browser's DecompressionStream under a PNG reader of our own because GIF
// needs its LZW decoder anyway, and both are small, widely used and kept.
import { loadScript } from './page_scripts.js';

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
let fastPng = null;

function startsWith(bytes, signature) {
  return bytes.length >= signature.length && signature.every((b, i) => bytes[i] === b);
}

export function pictureKind(bytes) {
  if (startsWith(bytes, PNG_SIGNATURE)) return 'png';
  if (bytes.length >= 6 && String.fromCharCode(...bytes.subarray(0, 6)).match(/^GIF8[79]a$/)) return 'gif';
  return null;
}

// The samples of one channel as 8-bit values: 1, 2 and 4-bit grey spread
// over 0..255 (v * 255 / (2^depth - 1)), 16-bit ones scaled to the nearest.
function eightBit(value, depth) {
  if (depth === 16) return Math.floor((value * 255 + 32895) / 65536);
  if (depth === 8) return value;
  return Math.round(value * 255 / ((1 << depth) - 1));
}

// One index a pixel from the packed rows (depth 1, 2, 4 or 8).
function unpackIndices(data, width, height, depth) {
  if (depth === 8) return new Uint8Array(data.buffer, data.byteOffset, width * height).slice();
  const out = new Uint8Array(width * height);
  const rowBytes = Math.ceil(width * depth / 8);
  const mask = (1 << depth) - 1;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const bit = x * depth;
      out[y * width + x] = (data[y * rowBytes + (bit >> 3)] >> (8 - depth - (bit & 7))) & mask;
    }
  }
  return out;
}

// Grey, grey and alpha, red green blue, and with alpha: red, green, blue,
// alpha at 8 bits, a tRNS colour transparent.
function rgbaOf(png) {
  const { width, height, channels, depth } = png;
  const n = width * height;
  const out = new Uint8Array(n * 4);
  let samples = png.data;
  if (depth < 8) samples = unpackIndices(png.data, width, height, depth);
  const key = png.transparency && png.transparency.length ? Array.from(png.transparency) : null;
  for (let i = 0; i < n; i++) {
    const s = i * channels;
    const grey = channels <= 2;
    const raw = grey ? [samples[s], samples[s], samples[s]] : [samples[s], samples[s + 1], samples[s + 2]];
    let alpha = channels === 2 ? eightBit(samples[s + 1], depth) : channels === 4 ? eightBit(samples[s + 3], depth) : 255;
    if (key && (grey ? raw[0] === key[0] : raw[0] === key[0] && raw[1] === key[1] && raw[2] === key[2])) alpha = 0;
    out[i * 4] = eightBit(raw[0], depth);
    out[i * 4 + 1] = eightBit(raw[1], depth);
    out[i * 4 + 2] = eightBit(raw[2], depth);
    out[i * 4 + 3] = alpha;
  }
  return out;
}

// The readers' limit: a picture of at most 64 MiB of pixels (one byte each
// for indices, four for colours), as the host's readers take it. It is
// checked on the header's size before anything is decoded, so a small file
// that claims a huge picture costs nothing; the line is the host's (which
// names the format for a PNG, not for a GIF).
const MAX_WORK_BYTES = 64 * 1024 * 1024;
function checkSize(width, height, bytesPerPixel, format) {
  if (width * height * bytesPerPixel > MAX_WORK_BYTES) {
    const refusal = new Error(`${format}the picture is too large (${width} x ${height}); at most 64 MiB of pixels are read`);
    refusal.whole = true;
    throw refusal;
  }
}

async function decodePng(bytes) {
  // IHDR, the first chunk: width and height (big-endian) and the colour type.
  if (bytes.length >= 26) {
    const header = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
    checkSize(header.getUint32(16), header.getUint32(20), bytes[25] === 3 ? 1 : 4, 'PNG: ');
  }
  if (!fastPng) fastPng = await import('./vendor/fast-png/lib/index.js');
  const png = fastPng.decode(bytes);
  if (png.palette) {
    const palette = new Uint8Array(png.palette.length * 3);
    const alpha = [];
    png.palette.forEach((c, i) => {
      palette.set(c.slice(0, 3), i * 3);
      if (c.length > 3) alpha.push(c[3]);
    });
    // Alphas after the last one below 255 are the opaque default.
    while (alpha.length && alpha[alpha.length - 1] === 255) alpha.pop();
    return { kind: 'png', width: png.width, height: png.height, indexed: true,
             pixels: unpackIndices(png.data, png.width, png.height, png.depth), palette,
             alpha: new Uint8Array(alpha) };
  }
  return { kind: 'png', width: png.width, height: png.height, indexed: false, pixels: rgbaOf(png),
           palette: new Uint8Array(0), alpha: new Uint8Array(0) };
}

async function decodeGif(bytes) {
  await loadScript('vendor/omggif/omggif.js');
  /* global GifReader, GifReaderLZWOutputIndexStream */
  const reader = new GifReader(bytes);
  if (reader.numFrames() < 1) throw new Error('the GIF file holds no image');
  const frame = reader.frameInfo(0);
  checkSize(reader.width, reader.height, 1, '');
  checkSize(frame.width, frame.height, 1, '');
  const colours = frame.palette_offset === null ? new Uint8Array(0)
    : bytes.slice(frame.palette_offset, frame.palette_offset + frame.palette_size * 3);
  const indices = new Uint8Array(frame.width * frame.height);
  GifReaderLZWOutputIndexStream(bytes, frame.data_offset, indices, indices.length);
  let pixels = indices;
  if (frame.interlaced) {
    // The rows come in four passes: every 8th from 0, from 4, every 4th
    // from 2, every 2nd from 1.
    pixels = new Uint8Array(indices.length);
    let row = 0;
    for (const [start, step] of [[0, 8], [4, 8], [2, 4], [1, 2]]) {
      for (let y = start; y < frame.height; y += step, row++) {
        pixels.set(indices.subarray(row * frame.width, (row + 1) * frame.width), y * frame.width);
      }
    }
  }
  // The logical screen's background colour index: byte 11 of the file.
  return { kind: 'gif', screenWidth: reader.width, screenHeight: reader.height, background: bytes[11],
           left: frame.x, top: frame.y, width: frame.width, height: frame.height, colours, pixels };
}

// Loads both decoders ahead of the first file (the studio does, where
// such files are opened most).
export async function preloadDecoders() {
  try {
    if (!fastPng) fastPng = await import('./vendor/fast-png/lib/index.js');
    await loadScript('vendor/omggif/omggif.js');
  } catch {
    // Loaded again when a file needs them, which then says what failed.
  }
}

// The decoded picture of a PNG or GIF file, {refused: line} when its
// decoder refuses it, or null for any other file.
export async function decodePicture(bytes) {
  const kind = pictureKind(bytes);
  if (!kind) return null;
  try {
    return kind === 'png' ? await decodePng(bytes) : await decodeGif(bytes);
  } catch (error) {
    if (error && error.whole) return { refused: error.message };
    return { refused: `${kind.toUpperCase()}: ${error && error.message ? error.message : 'unreadable'}` };
  }
}
