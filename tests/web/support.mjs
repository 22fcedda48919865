// SPDX-License-Identifier: MIT
// What every page test shares: the page served from a static server on
// loopback, the system's Chromium driven by puppeteer-core, and the host
// build run on the same files for comparison.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

// The build's files, where this script's copy in build/tests/web finds them
// unless the environment names them.
const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = path.resolve(here, '..', '..');
const fromEnvironment = (name, fallback) => path.resolve(process.env[name] || path.join(buildDir, fallback));
export const WEB_DIR = fromEnvironment('TINTWAVE_WEB_DIR', 'web');
export const HOST_PROGRAM = fromEnvironment('TINTWAVE_HOST', 'tintwave');
export const MAKE_FIXTURE = fromEnvironment('TINTWAVE_MAKE_FIXTURE', 'make_fixture');
export const WEB_FRAMES = fromEnvironment('TINTWAVE_WEB_FRAMES', 'tests/web/web_frames');
export const WRITE_TEST_ILBM = fromEnvironment('TINTWAVE_WRITE_TEST_ILBM', 'write_test_ilbm');
export const PLAY_PROGRAM = fromEnvironment('TINTWAVE_PLAY', 'tintwave-play');
export const EXPORT_PROGRAM = fromEnvironment('TINTWAVE_EXPORT', 'tintwave-export');
const CHROMIUM = chromiumPath();
// Where the tests that take screenshots leave them, for a person to look at.
export const SHOTS_DIR = path.join(buildDir, 'tests', 'web', 'screenshots');
// Generous: a loaded two-core machine runs these too.
export const WAIT_MS = 60000;

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.bmp': 'image/bmp', '.png': 'image/png', '.json': 'application/json' };

// Serves the built page's folder, and nothing outside it, on 127.0.0.1.
export async function startServer() {
  const root = path.resolve(WEB_DIR);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const file = path.resolve(root, '.' + decodeURIComponent(url.pathname));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((resolve) => server.close(resolve)) };
}

// Then what a person may have set for their own use
// (cleared_environment.txt, copied beside this script from tests/support)
// goes from the tests' environment, and HOME becomes an empty folder: the
// host program, Chromium and the test aids start without either.
{
  const listed = [path.join(here, 'cleared_environment.txt'), path.join(here, '..', 'support', 'cleared_environment.txt')]
    .find((file) => fs.existsSync(file));
  const names = fs.readFileSync(listed, 'latin1').split('\n').map((line) => line.trim())
    .filter((line) => line && !line.startsWith('#'));
  for (const name of Object.keys(process.env)) {
    if (names.some((n) => (n.endsWith('*') ? name.startsWith(n.slice(0, -1)) : name === n))) delete process.env[name];
  }
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tintwave-home-'));
  process.env.HOME = home;
  process.on('exit', () => fs.rmSync(home, { recursive: true, force: true }));
}

function chromiumPath() {
  if (process.env.TINTWAVE_CHROMIUM) return process.env.TINTWAVE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

// A fresh Chromium with a new empty profile; everything it needs stays on
// this machine.
export async function startBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tintwave-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args,
                                           protocolTimeout: 120000 });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// One browser and server for a test file: before() and after() of node:test.
export function pageSession() {
  const session = { server: null, chromium: null };
  session.open = async () => {
    session.server = await startServer();
    session.chromium = await startBrowser();
  };
  session.close = async () => {
    if (session.chromium) await session.chromium.close();
    if (session.server) await session.server.close();
  };
  // A new tab with the page, at an address with the given parameters: by
  // default the viewer's room, which shows the first sample at once.
  session.page = async (query = '?viewer') => {
    const page = await session.chromium.browser.newPage();
    page.setDefaultTimeout(WAIT_MS);
    await page.goto(session.server.url + 'index.html' + query);
    return page;
  };
  return session;
}

export function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'tintwave-web-'));
}

// A test picture from the fixture maker: cycle start, loop mode, seed.
export function makeFixture(file, cycleStart, loopMode = 0, seed = 1) {
  const made = spawnSync(MAKE_FIXTURE, [file, String(cycleStart), String(loopMode), '0', String(seed)]);
  if (made.status !== 0) throw new Error('make_fixture failed: ' + made.stderr);
  return file;
}

// The host program on the same arguments, in the folder dir, with no
// screen of its own; what it prints and its status.
export function runHost(args, dir, input = '') {
  const result = spawnSync(HOST_PROGRAM, args, {
    cwd: dir, input, env: { ...process.env, TINTWAVE_DISPLAY: 'none' }, timeout: WAIT_MS,
  });
  return { out: result.stdout.toString('latin1'), status: result.status };
}

// Starts a run in the page: the picture (a file on disk, a sample path, or
// none) and the command line, as a person picks them.
export async function startRun(page, { file = null, sample = null, args = '' }) {
  if (file) {
    const input = await page.$('#file');
    await input.uploadFile(file);
  } else {
    await page.select('#sample', sample || '');
  }
  await page.$eval('#args', (field, text) => { field.value = text; }, args);
  await page.click('#run');
  await page.waitForFunction(() => window.tintwave.run !== null);
}

// Drops a file made in the page onto it, as a person drags one in.
export async function dropFile(page, name, size, fill = 0) {
  await page.evaluate((name, size, fill) => {
    const bytes = new Uint8Array(size).fill(fill);
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, size, fill);
}

export async function waitForEnd(page) {
  await page.waitForFunction(() => window.tintwave.run && window.tintwave.run.done);
  return page.evaluate(() => ({ status: window.tintwave.run.status,
                                text: document.getElementById('console').textContent }));
}

export async function waitForShowing(page) {
  await page.waitForFunction(() => window.tintwave.run && window.tintwave.run.showing &&
                                   window.tintwave.run.presents > 0);
}

export async function consoleText(page) {
  return page.$eval('#console', (pane) => pane.textContent);
}

// A key press on the focused screen.
export async function press(page, key) {
  await page.focus('#screen');
  await page.keyboard.press(key);
}
