// SPDX-License-Identifier: MIT
// The console pane shows what the program prints, word for word as the host
// build prints it on the same command line: the usage text, the errors of
// the command line, the loader, the -i report and the -d adapter lines.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { consoleText, makeFixture, pageSession, press, runHost, startRun, tempDir,
         waitForEnd } from './support.mjs';

const session = pageSession();
before(session.open);
after(session.close);

const dir = tempDir();
makeFixture(path.join(dir, 'pic.bmp'), 250, 1);
const picture = path.join(dir, 'pic.bmp');

// Each case: the command line before the picture name, and whether the
// picture is given.
const ENDING_CASES = [
  { name: 'usage text', args: '', withPicture: false },
  { name: 'a missing picture', args: 'missing.bmp', withPicture: false },
  { name: 'an option without a dash', args: 'x', withPicture: true },
  { name: 'an unknown option', args: '-x', withPicture: true },
  { name: '-c above 255', args: '-c 300', withPicture: true },
  { name: '-C above 255', args: '-d -C 300', withPicture: true },
  { name: '-w onto a file that exists', args: '-w pic.bmp', withPicture: true },
  { name: '-w into a missing folder', args: '-w nowhere/copy.bmp', withPicture: true },
  { name: 'a showing with -d', args: '-d -1', withPicture: true },
];

for (const c of ENDING_CASES) {
  test(`console as the host prints it: ${c.name}`, async () => {
    const words = c.args === '' ? [] : c.args.split(' ');
    const host = runHost(c.withPicture ? [...words, 'pic.bmp'] : words, dir);
    const page = await session.page();
    await startRun(page, c.withPicture ? { file: picture, args: c.args } : { args: c.args });
    const end = await waitForEnd(page);
    assert.equal(end.text, host.out);
    assert.equal(end.status, host.status);
    await page.close();
  });
}

test('the -i report and its prompt, answered by a key in the page', async () => {
  const host = runHost(['-i', '-k', '-c', '220', '-l', 'pic.bmp'], dir, 'xx');
  const page = await session.page();
  await startRun(page, { file: picture, args: '-i -k -c 220 -l' });
  await page.waitForFunction(() => document.getElementById('console').textContent.includes('Press <key>'));
  // The whole report is there while the prompt waits.
  assert.equal(await consoleText(page), host.out);
  assert.equal(await page.evaluate(() => window.tintwave.run.showing), null);
  await press(page, 'x');
  await page.waitForFunction(() => window.tintwave.run.showing !== null);
  await press(page, 'x');
  const end = await waitForEnd(page);
  assert.equal(end.text, host.out);
  await page.close();
});

test('every sample the page offers is there to load', async () => {
  const page = await session.page();
  const sizes = await page.evaluate(async () => {
    const paths = Array.from(document.querySelectorAll('#sample option'), (o) => o.value).filter(Boolean);
    return Promise.all(paths.map(async (p) => [p, (await (await fetch(p)).arrayBuffer()).byteLength]));
  });
  assert.equal(sizes.length, 5);
  for (const [sample, size] of sizes) {
    assert.ok(size >= 129078 && size <= 130078, `${sample}: ${size} bytes`);
  }
  await page.close();
});

test('an address naming anything but a sample starts nothing', async () => {
  const page = await session.page('?picture=https://example.invalid/x.bmp&args=-k');
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  assert.equal(await page.evaluate(() => window.tintwave.run), null);
  await page.close();
});
