// The page as an installed app: a valid manifest whose icons exist at their
// sizes, a favicon and a home-screen icon; after one visit the page starts
// and plays with the server gone, the scores there; a new version of the
// page replaces the old files on the next visit, and its old cache goes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serve, withBrowser, openGame, gameStarted, probe, waitFor, scoreKey, siteDir, chromiumOnly } from './support/page.mjs';

// A PNG file's width and height (its IHDR chunk), or null for anything else.
function pngSize(file) {
  const bytes = fs.readFileSync(file);
  if (bytes.length < 24 || bytes.toString('latin1', 1, 4) !== 'PNG' || bytes.toString('latin1', 12, 16) !== 'IHDR') return null;
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

test('the manifest is valid and names icons that exist at their sizes; the page links it, a favicon and a home-screen icon', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'manifest.webmanifest'), 'utf8'));
  for (const field of ['name', 'short_name', 'description', 'background_color', 'theme_color'])
    assert.equal(typeof manifest[field], 'string', field);
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.orientation, 'portrait');
  assert.ok(!/^[a-z]+:|^\//.test(manifest.start_url), `a relative start URL: ${manifest.start_url}`);
  const icons = new Set();
  for (const icon of manifest.icons) {
    const [w, h] = icon.sizes.split('x').map(Number);
    assert.deepEqual(pngSize(path.join(siteDir, icon.src)), [w, h], icon.src);
    assert.equal(icon.type, 'image/png');
    icons.add(`${w} ${icon.purpose}`);
  }
  for (const want of ['192 any', '512 any', '192 maskable', '512 maskable']) assert.ok(icons.has(want), want);
  const page = fs.readFileSync(path.join(siteDir, 'index.html'), 'utf8');
  for (const [rel, size] of [['manifest', null], ['icon', 32], ['apple-touch-icon', 180]]) {
    const link = new RegExp(`<link rel="${rel}"[^>]*href="([^"]+)"`).exec(page);
    assert.ok(link, `a ${rel} link`);
    if (size) assert.deepEqual(pngSize(path.join(siteDir, link[1])), [size, size], link[1]);
  }
  assert.match(page, /<noscript>[^<]*<p>[^<]*needs JavaScript/);
  const sw = fs.readFileSync(path.join(siteDir, 'sw.js'), 'utf8');
  assert.doesNotMatch(sw, /@VERSION@|@FILES@/, 'the build wrote the version and the files in');
});

// A copy of the page in a folder of its own, served until stop().
async function servedCopy() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-web-offline-'));
  const site = path.join(dir, 'game');
  fs.cpSync(siteDir, site, { recursive: true });
  const server = await serve(dir);
  return { site, server, url: new URL('game/', server.url).href, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// Waits until the page's service worker controls it and has kept its files.
async function offlineReady(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  return page.evaluate(() => caches.keys());
}

test('after one visit the page starts and plays with the server gone, the scores there', { timeout: 90000 }, async () => {
  const copy = await servedCopy();
  try {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, copy.url);
      assert.equal((await offlineReady(page)).length, 1, 'one cache');
      // A table entry, as a save would store it.
      await page.evaluate((key) => localStorage.setItem(key, 'file set 1\n3\noff5\n00500'), scoreKey);
      await copy.server.close();
      await page.reload();
      await gameStarted(page, false);
      const s = await probe(page);
      assert.deepEqual(s.table[0], { name: 'off', score: 500 }, 'the scores are there');
      await page.click('#canvas');
      await page.keyboard.press(' ');
      await waitFor('a game started offline', async () => !(await probe(page)).inTitle, { timeout: 10000 });
      assert.deepEqual(page.twConsole.filter((line) => /^pageerror/.test(line)), [], 'no page error on the reload');
    });
  } finally {
    await copy.server.close();
    copy.remove();
  }
});

test('a new version of the page replaces the old files on the next visit, and the old cache goes', { timeout: 90000 }, async () => {
  const copy = await servedCopy();
  try {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, copy.url);
      const [first] = await offlineReady(page);
      // The next build: another page and another version of the worker.
      const html = path.join(copy.site, 'index.html');
      fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('</body>', '<p id="v2">v2</p>\n</body>'));
      const sw = path.join(copy.site, 'sw.js');
      fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/const version = '[^']*'/, "const version = 'v2'"));
      await page.reload();
      await gameStarted(page, false);
      assert.equal(await page.$eval('#v2', (p) => p.textContent), 'v2', 'the new page on the next visit');
      const names = await waitFor('the new cache alone', async () => {
        const now = await page.evaluate(() => caches.keys());
        return now.length === 1 && now[0] !== first && now;
      }, { timeout: 30000 });
      assert.match(names[0], / v2$/);
    });
  } finally {
    await copy.server.close();
    copy.remove();
  }
});

// A host that sends the files as they are gives their lengths, and the
// line counts out of their total once both are known; one that compresses
// gives only the compressed lengths, so the line counts without a total.
for (const { host, compress } of [
  { host: 'a host sending the files as they are', compress: false },
  { host: 'a compressing host', compress: true },
]) {
  test(`on a slow network the loading line counts the kilobytes of the program and its data as they come, from ${host}`,
    { timeout: 90000, skip: chromiumOnly('network throttling') }, async () => {
    const server = await serve(siteDir, { compress });
    try {
      await withBrowser(async (browser) => {
        const page = await browser.newPage();
        const session = await page.createCDPSession();
        await session.send('Network.enable');
        await session.send('Network.emulateNetworkConditions',
          { offline: false, latency: 100, downloadThroughput: 200 * 1024, uploadThroughput: 100 * 1024 });
        const lines = [];
        await page.exposeFunction('twSaw', (line) => lines.push(line));
        await page.evaluateOnNewDocument(() => {
          new MutationObserver(() => window.twSaw(document.getElementById('status').textContent))
            .observe(document, { subtree: true, childList: true, characterData: true });
        });
        await page.goto(new URL('index.html', server.url).href);
        await gameStarted(page, false);
        const seen = lines.filter((line) => line.startsWith('Loading the game… ') && /\d/.test(line));
        const counts = seen.map((line) => /^Loading the game… (\d+)(?: of (\d+))? KB$/.exec(line));
        assert.ok(counts.length >= 3 && counts.every(Boolean), `the line counted as the files came: ${JSON.stringify(lines)}`);
        const done = counts.map((m) => Number(m[1]));
        assert.ok(done.every((n, i) => i === 0 || n >= done[i - 1]), `never backwards: ${done}`);
        const totals = counts.filter((m) => m[2] !== undefined);
        if (compress) {
          assert.deepEqual(totals, [], 'no total from compressed lengths');
        } else {
          assert.ok(totals.every((m) => Number(m[1]) <= Number(m[2])), `never past the total: ${seen}`);
          assert.equal(counts.at(-1)[1], counts.at(-1)[2], `ends on the whole total: ${seen}`);
        }
        assert.equal(await page.$eval('#status', (line) => line.textContent), '', 'gone once the game runs');
      });
    } finally {
      await server.close();
    }
  });
}
