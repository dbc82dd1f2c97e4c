// What the page says when the game cannot run: a file of the site damaged
// or missing, or a browser without WebGL. The page's status line must say
// it in words a player can read (class "problem"), soon: never a blank
// canvas with nothing said, nor a page that waits for ever.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serve, launch, waitFor, siteDir } from './support/page.mjs';

// Copies of the site, one folder per case, served together.
let sites, server;
before(async () => {
  sites = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-web-sites-'));
  server = await serve(sites);
});
after(async () => {
  await server?.close();
  if (sites) fs.rmSync(sites, { recursive: true, force: true });
});

function siteCopy(name, damage) {
  const dir = path.join(sites, name);
  fs.cpSync(siteDir, dir, { recursive: true });
  damage?.(dir);
  return new URL(`${name}/index.html`, server.url).href;
}

const cases = [
  {
    name: 'a data file cut short',
    damage: (dir) => {
      const file = path.join(dir, 'tumblewick.data');
      fs.truncateSync(file, Math.floor(fs.statSync(file).size / 2));
    },
    says: /tumblewick\.data\) is cut short/,
  },
  {
    // As a server that answers every address with its own page does.
    name: 'a data file of something else',
    damage: (dir) => fs.writeFileSync(path.join(dir, 'tumblewick.data'), '<!doctype html><title>Not here</title>'),
    says: /tumblewick\.data\) is not the game's data/,
  },
  { name: 'no data file', damage: (dir) => fs.rmSync(path.join(dir, 'tumblewick.data')), says: /tumblewick\.data/ },
  { name: 'no wasm file', damage: (dir) => fs.rmSync(path.join(dir, 'tumblewick.wasm')), says: /wasm/ },
  {
    name: 'a truncated wasm file',
    damage: (dir) => fs.truncateSync(path.join(dir, 'tumblewick.wasm'), 1000),
    says: /wasm|WebAssembly/,
  },
  { name: 'a browser without WebGL', webgl: false, says: /WebGL/ },
];

// Left-overs of the runtime's own reports that mean nothing to a player.
const notWords = [/\{\{~+\}\}/, /ASSERTIONS/, /\.\.$/];

for (const { name, damage, webgl, says } of cases) {
  test(`${name}: the page says so in words`, { timeout: 60000 }, async () => {
    const url = siteCopy(name.replace(/\W+/g, '-'), damage);
    const browser = await launch({ webgl });
    try {
      const page = await browser.newPage();
      await page.goto(url);
      const status = await waitFor('a problem on the status line', () => page.$eval('#status', (line) =>
        line.className === 'problem' && line.textContent.trim() !== '' &&
        { text: line.textContent.trim(), shown: line.getBoundingClientRect().height > 0 }), { timeout: 30000 });
      assert.ok(status.shown, 'the status line shows');
      assert.match(status.text, says);
      for (const noise of notWords) assert.doesNotMatch(status.text, noise);
    } finally {
      await browser.close();
    }
  });
}
