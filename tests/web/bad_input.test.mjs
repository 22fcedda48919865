// SPDX-License-Identifier: MIT
// Bad files dropped on the page get the loader's message, as the host
// build prints it for the same file; a file far too long is not copied
// whole into memory.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { dropFile, pageSession, runHost, tempDir, waitForEnd } from './support.mjs';

const session = pageSession();
before(session.open);
after(session.close);

const CASES = [
  { name: 'an empty file', file: 'empty.bmp', size: 0, message: 'File too short\n' },
  { name: 'a non-picture of a picture\'s size', file: 'notes.txt', size: 129078, fill: 0x41,
    message: 'Invalid input file\n' },
  { name: 'a 50 MB file', file: 'huge.bmp', size: 50 * 1024 * 1024, message: 'File too long\n' },
];

for (const c of CASES) {
  test(`dropped ${c.name}: the loader's message`, async () => {
    const dir = tempDir();
    const file = path.join(dir, c.file);
    fs.writeFileSync(file, Buffer.alloc(c.size, c.fill || 0));
    const host = runHost([c.file], dir);
    assert.equal(host.out, c.message);
    const page = await session.page();
    await page.evaluate(() => { window.tintwave.run = null; });
    await dropFile(page, c.file, c.size, c.fill || 0);
    await page.waitForFunction(() => window.tintwave.run !== null);
    const end = await waitForEnd(page);
    assert.equal(end.text, host.out);
    assert.equal(end.status, host.status);
    const held = await page.evaluate((name) => {
      const node = window.tintwave.run.module.FS.lookupPath(name).node;
      return { size: node.usedBytes, held: node.contents ? node.contents.length : 0 };
    }, c.file);
    assert.equal(held.size, c.size);
    assert.ok(held.held <= 130079, `${held.held} bytes held`);
    await page.close();
  });
}
