// The web stage's figures, printed and never asserted: the page's size
// gzip'd, file by file and for each file packed in the data (the goal is
// under 150 KB, 100 KB at best), the time from navigation to the first
// frame in headless Chromium, and the CPU time the browser spends on ten
// seconds of play.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { serve, launch, openGame, probe, waitFor, siteDir } from './page.mjs';

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

const gzipped = (bytes) => zlib.gzipSync(bytes, { level: 9 }).length;
const share = (part, whole) => `${((100 * part) / whole).toFixed(0)} %`;

// The files packed in the data file, as its loader in the JavaScript lists
// them: [{ filename, start, end }].
function packedFiles() {
  const script = fs.readFileSync(path.join(siteDir, 'tumblewick.js'), 'utf8');
  const listed = /loadPackage\((\{"files":\[.*?\]),"remote_package_size"/.exec(script);
  return listed ? JSON.parse(`${listed[1]}}`).files : [];
}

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
  console.log(`page size: ${kb(raw)}, gzip'd ${kb(packed)} (${packed} bytes; goal under 150 KB, at best 100 KB)`);
  for (const { name, bytes, gz } of files) {
    console.log(`  ${name}: ${kb(bytes.length)}, gzip'd ${kb(gz)} (${share(gz, packed)} of the page)`);
    if (name !== 'tumblewick.data') continue;
    // Each packed file gzip'd alone: near its share of the data file's.
    for (const { filename, start, end } of packedFiles())
      console.log(`    ${filename}: ${kb(end - start)}, gzip'd alone ${kb(gzipped(bytes.subarray(start, end)))}`);
  }
}

// Milliseconds from navigation (the page's time origin) to the end of the
// frame loop's first pass, as the page itself sees it: its first render.
// (bench/web_figures.mjs times it too, beside the desktop program's.)
export async function firstFrame(server) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      const watch = () => {
        if (typeof Browser !== 'undefined' && Browser.mainLoop && Browser.mainLoop.currentFrameNumber > 0) {
          window.twFirstFrame = performance.now();
          return;
        }
        requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    });
    await page.goto(new URL('index.html', server.url).href);
    return await waitFor('the first frame', () => page.evaluate(() => window.twFirstFrame), { timeout: 60000 });
  } finally {
    await browser.close();
  }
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

async function playCpu(server) {
  const { used, passes } = await browserCpu((browser) => gameInPlay(browser, server.url));
  console.log(`CPU over 10 s of play: ${used.toFixed(2)} s for all of the browser's processes ` +
    `(${(used * 10).toFixed(0)} % of one core), ${passes} frames`);
}

export async function printFigures() {
  console.log('\nfigures (reported, not tested):');
  pageSizes();
  const server = await serve(siteDir);
  try {
    const times = [];
    for (let i = 0; i < 3; ++i) times.push(await firstFrame(server));
    const sorted = [...times].sort((a, b) => a - b);
    console.log(`first frame after navigation: ${sorted[1].toFixed(0)} ms median of 3 fresh profiles ` +
      `(${times.map((t) => t.toFixed(0)).join(', ')} ms)`);
    await playCpu(server);
  } finally {
    await server.close();
  }
}
