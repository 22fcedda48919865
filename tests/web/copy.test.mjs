// SPDX-License-Identifier: MIT
// The copy of -w is offered as a download under its own name, and the file
// a person gets is byte for byte the host build's copy.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { WAIT_MS, WEB_DIR, pageSession, runHost, startRun, tempDir, waitForEnd } from './support.mjs';

const session = pageSession();
before(session.open);
after(session.close);

async function waitForFile(file) {
  const deadline = Date.now() + WAIT_MS;
  while (Date.now() < deadline) {
    if (fs.existsSync(file) && !fs.existsSync(file + '.crdownload')) return fs.readFileSync(file);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('no download: ' + file);
}

const CASES = [
  { name: 'a plain copy', args: ['-w', 'copy.bmp'] },
  { name: 'a reversed copy with new parameters', args: ['-c', '230', '-l', '-r', '-w', 'reversed.bmp'] },
];

for (const c of CASES) {
  test(`the -w download is the host's copy: ${c.name}`, async () => {
    const hostDir = tempDir();
    fs.copyFileSync(path.join(WEB_DIR, 'samples', 'lake.bmp'), path.join(hostDir, 'lake.bmp'));
    const host = runHost([...c.args, 'lake.bmp'], hostDir);
    const name = c.args[c.args.length - 1];
    const hostCopy = fs.readFileSync(path.join(hostDir, name));

    const page = await session.page();
    const downloads = tempDir();
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await startRun(page, { sample: 'samples/lake.bmp', args: c.args.join(' ') });
    const end = await waitForEnd(page);
    assert.equal(end.text, host.out);
    assert.equal(end.text, `Wrote file: ${name}\n`);
    assert.equal(end.status, 1);
    assert.equal(await page.$eval('#download', (link) => link.download), name);
    await page.click('#download');
    const got = await waitForFile(path.join(downloads, name));
    assert.ok(got.equals(hostCopy), 'the downloaded copy differs from the host build\'s');
    await page.close();
  });
}

test('no download is offered when the copy is refused', async () => {
  const page = await session.page();
  await startRun(page, { sample: 'samples/lake.bmp', args: '-w lake.bmp' });
  const end = await waitForEnd(page);
  assert.equal(end.text, 'File already exists: lake.bmp\n');
  assert.equal(await page.$('#download'), null);
  await page.close();
});
