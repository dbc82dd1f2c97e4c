// The web stage's figures, printed and never asserted: the page's files
// gzip'd, file by file and for each file packed in the data, and what a
// first visit downloads in each engine (the goal is under 150 KB gzip'd,
// 100 KB at best). The time from navigation to the first frame and the
// browser's CPU are measured here too, for bench/run_web_bench.sh, which
// the stage runs beside the desktop program's.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

import { serve, launch, openGame, probe, waitFor, siteDir, engines } from './page.mjs';

const { PredefinedNetworkConditions } = createRequire(import.meta.url)('puppeteer-core');

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

const gzipped = (bytes) => zlib.gzipSync(bytes, { level: 9 }).length;
const share = (part, whole) => `${((100 * part) / whole).toFixed(0)} %`;

// The files packed in the data file, as its index lists them
// (host/data_pack.h): [{ filename, start, end }]; none for a file that is not
// a whole pack.
function packedFiles(bytes) {
  if (bytes.length < 8 || bytes.toString('latin1', 0, 4) !== 'TWPK') return [];
  const entries = [];
  let at = 8;
  for (let i = bytes.readUInt32LE(4); i > 0; --i) {
    if (at + 1 > bytes.length || at + 1 + bytes[at] + 4 > bytes.length) return [];
    const filename = bytes.toString('utf8', at + 1, at + 1 + bytes[at]);
    at += 1 + bytes[at];
    entries.push({ filename, length: bytes.readUInt32LE(at) });
    at += 4;
  }
  return entries.map(({ filename, length }) => {
    const start = at;
    at += length;
    return { filename, start, end: Math.min(at, bytes.length) };
  });
}

// Prints every file of the page gzip'd; returns each file's gzip'd size by
// name.
function pageSizes() {
  let raw = 0, packed = 0;
  const files = [];
  for (const name of fs.readdirSync(siteDir).sort()) {
    const bytes = fs.readFileSync(path.join(siteDir, name));
    const gz = gzipped(bytes);
    raw += bytes.length;
    packed += gz;
    files.push({ name, bytes, gz });
  }
  console.log(`the page's files: ${kb(raw)}, gzip'd ${kb(packed)}`);
  for (const { name, bytes, gz } of files) {
    console.log(`  ${name}: ${kb(bytes.length)}, gzip'd ${kb(gz)} (${share(gz, packed)} of the page)`);
    if (name !== 'tumblewick.data') continue;
    // Each packed file gzip'd alone: near its share of the data file's.
    for (const { filename, start, end } of packedFiles(bytes))
      console.log(`    ${filename}: ${kb(end - start)}, gzip'd alone ${kb(gzipped(bytes.subarray(start, end)))}`);
  }
  return new Map(files.map(({ name, gz }) => [name, gz]));
}

// Milliseconds from navigation (the page's time origin) to the end of the
// animation frame in which the frame loop made its first pass, as the page
// itself sees it: a task posted from each animation frame runs once that
// frame has been rendered, and the first to find a pass made notes the time
// (before any task the game's first pass posted: the watcher's animation
// frame callback always runs before the game's, so its task comes first).
// (bench/web_figures.mjs times it too, beside the desktop program's.)
// network: one of DevTools' network profiles ('Slow 4G', ...), which only
// Chromium's protocol can impose; the server compresses as a real host does,
// so the throttled link carries what a player's would.
// running: a browser already running (runningBrowser) to open the page in,
// in a context of its own (no cache, no storage: a first visit); without
// it, a fresh browser is launched and its own start-up counts too.
export async function firstFrame(server, { network, running } = {}) {
  const browser = running ?? await launch();
  const context = running ? await running.createBrowserContext() : null;
  try {
    const page = await (context ?? browser).newPage();
    if (network) {
      if (!PredefinedNetworkConditions[network]) throw new Error(`no network profile "${network}"`);
      await page.emulateNetworkConditions(PredefinedNetworkConditions[network]);
    }
    await page.evaluateOnNewDocument(() => {
      const passMade = () => typeof Browser !== 'undefined' && Browser.mainLoop && Browser.mainLoop.currentFrameNumber > 0;
      const watch = () => {
        if (passMade()) return;
        setTimeout(() => {
          if (window.twFirstFrame === undefined && passMade()) window.twFirstFrame = performance.now();
        }, 0);
        requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    });
    await page.goto(new URL('index.html', server.url).href);
    return await waitFor('the first frame', () => page.evaluate(() => window.twFirstFrame), { timeout: 60000 });
  } finally {
    await (context ?? browser).close();
  }
}

// A browser as a player's usually is when they open the page: running, its
// graphics process started by a page that drew with WebGL.
export async function runningBrowser() {
  const browser = await launch();
  const page = await browser.newPage();
  await page.setContent('<canvas></canvas><script>const gl = document.querySelector("canvas").getContext("webgl");' +
    'gl.clearColor(0, 0, 1, 1); gl.clear(gl.COLOR_BUFFER_BIT); gl.finish();</script>');
  await page.close();
  return browser;
}

// CPU seconds (user + system) of a process and all its descendants.
export function treeCpuSeconds(rootPid) {
  const parents = new Map(), times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;  // gone meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    times.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  let ticks = 0;
  for (const [pid, time] of times) {
    for (let at = pid; at > 1; at = parents.get(at)) {
      if (at === rootPid) {
        ticks += time;
        break;
      }
      if (!parents.has(at)) break;
    }
  }
  return ticks / 100;  // USER_HZ, 100 on Linux
}

// The frame loop's passes so far (0 on a page without the game).
const passesSoFar = (page) => page.evaluate(() =>
  (typeof Browser !== 'undefined' && Browser.mainLoop ? Browser.mainLoop.currentFrameNumber : 0));

// CPU seconds that a fresh browser (all of its processes) spends over
// `seconds` on the page `ready(browser)` opens and returns, and the game's
// passes meanwhile: { used, passes }.
export async function browserCpu(ready, seconds = 10) {
  const browser = await launch();
  try {
    const page = await ready(browser);
    const pid = browser.process().pid;
    const before = treeCpuSeconds(pid);
    const frames = await passesSoFar(page);
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const used = treeCpuSeconds(pid) - before;
    return { used, passes: (await passesSoFar(page)) - frames };
  } finally {
    await browser.close();
  }
}

// The game in play, started from the title by the space bar.
export async function gameInPlay(browser, url) {
  const page = await openGame(browser, url);
  await page.keyboard.press(' ');
  await waitFor('a game in play', async () => !(await probe(page)).inTitle);
  return page;
}

// A game in play paused under the help card: a still picture.
export async function stillPicture(browser, url) {
  const page = await gameInPlay(browser, url);
  await page.keyboard.press('F1');
  await waitFor('the help card', async () => (await probe(page)).helpShown);
  return page;
}

// What a first visit downloads (the server's answers with a body: a file
// the browser already holds and only checks comes back empty), each file
// gzip'd as a server would send it (gzipSizes: pageSizes's), once the game
// runs and the page's offline copy is kept, in a fresh browser of the
// engine's.
async function firstVisit(which, gzipSizes) {
  const server = await serve(siteDir);
  const browser = await launch({ which });
  try {
    const page = await openGame(browser, server.url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
    // Whatever the browser fetches by itself after the start (icons).
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const files = server.requested().map((request) => decodeURIComponent(request.split('?')[0].slice(1)) || 'index.html');
    const sizes = files.map((name) => gzipSizes.get(name) ?? 0);
    const total = sizes.reduce((a, b) => a + b, 0);
    console.log(`a first visit in ${which}: ${files.length} downloads, ${kb(total)} gzip'd ` +
      '(goal under 150 KB, at best 100 KB)');
    console.log(`  ${files.map((name, i) => `${name} ${kb(sizes[i])}`).join(', ')}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

export async function printFigures(which = engines) {
  console.log('\nfigures (reported, not tested):');
  const gzipSizes = pageSizes();
  for (const engine of which) await firstVisit(engine, gzipSizes);
}
