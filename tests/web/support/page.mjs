// The browser tests' fixtures: the page served from a folder, headless
// Chromium with a profile of its own, the game's page opened in it (in real
// time or in step mode), and the probe (tests/web/probe.cpp) read from Node.
//
// Every wait here waits for a condition (a probe value, a frame count, a
// line on the page) and has a deadline only to fail by: nothing sleeps for a
// fixed time to let something happen.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

// The site the tests drive: scripts/build-web.sh --testing's output.
export const siteDir = path.resolve(process.env.TW_WEB_SITE ?? 'build-web-test/site');

// 400 x 720 CSS pixels at one device pixel per CSS pixel: the page's game
// area holds the 240 x 480 picture once and not twice, so the game's scale
// is 1 and the canvas has exactly the picture's pixels.
export const viewport = { width: 400, height: 720, deviceScaleFactor: 1 };
export const pictureWidth = 240;
export const pictureHeight = 480;

// The engine the suites run in: TW_BROWSER, "chromium" (the default) or
// "firefox" (run.mjs runs every suite in each). Chromium runs headless with
// software WebGL. Firefox ESR has no WebGL when headless on a machine
// without a GPU, so it runs in a window on the X display the stage gives it
// (Xvfb, drawn by Mesa's llvmpipe), driven over WebDriver BiDi.
export const engine = process.env.TW_BROWSER ?? 'chromium';
export const engines = ['chromium', 'firefox'];

// What a case needs that only Chromium's DevTools protocol gives (touch
// emulation, network throttling, CPU throttling): run it
// with { skip: chromiumOnly('why') }, which skips it, saying why, elsewhere.
export const chromiumOnly = (why) => (engine === 'chromium' ? false : `${why}: Chromium's protocol only`);

// Nothing fetched from elsewhere, sound without a click.
const chromiumArgs = [
  '--no-sandbox',
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--autoplay-policy=no-user-gesture-required',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-default-apps',
  '--disable-extensions',
  '--disable-sync',
  '--no-first-run',
  '--mute-audio',
];
const firefoxPrefs = {
  'media.autoplay.default': 0,               // sound without a click
  'media.autoplay.blocking_policy': 0,
  // Firefox's own stand-in for a sound device (a machine under test has
  // none, and without one an audio context never starts running).
  'media.cubeb.force_mock_context': true,
  'full-screen-api.warning.timeout': 0,
  'full-screen-api.transition-duration.enter': '0 0',
  'full-screen-api.transition-duration.leave': '0 0',
  'browser.shell.checkDefaultBrowser': false,
  'app.update.enabled': false,
  'network.captive-portal-service.enabled': false,
  'extensions.update.enabled': false,
};

// Serves dir on a free port of 127.0.0.1 as a static host would: the page's
// files with their types, a folder as its index.html, Last-Modified and
// If-Modified-Since (304), and each answer compressed with gzip when the
// browser accepts it and the type is not already compressed (a first visit
// downloads what a real host sends, not the raw files). Returns
// { url, close, requested }: requested() lists, in order, the paths of the
// GET requests answered with a body so far. compress: false sends every
// file as it is, as a host that does not compress would.
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json',
  '.png': 'image/png', '.data': 'application/octet-stream',
};
const compressible = (type) => !type.startsWith('image/');

export async function serve(dir, { compress = true } = {}) {
  const root = path.resolve(dir);
  const log = [];
  const gzipped = new Map();  // file -> { stamp, body }: each version compressed once
  const server = http.createServer((request, response) => {
    const answer = (status, headers = {}, body = null) => {
      response.writeHead(status, headers);
      response.end(request.method === 'HEAD' ? undefined : body ?? undefined);
      if (request.method === 'GET') log.push({ path: request.url, status });
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') return answer(405, { Allow: 'GET, HEAD' });
    let file;
    try {
      file = path.join(root, decodeURIComponent(new URL(request.url, 'http://host').pathname));
    } catch {
      return answer(400);
    }
    if (path.relative(root, file).startsWith('..')) return answer(404);
    let stat;
    try {
      stat = fs.statSync(file);
      if (stat.isDirectory()) stat = fs.statSync(file = path.join(file, 'index.html'));
    } catch {
      return answer(404);
    }
    const modified = new Date(Math.floor(stat.mtimeMs / 1000) * 1000);
    const since = Date.parse(request.headers['if-modified-since'] ?? '');
    if (!Number.isNaN(since) && modified.getTime() <= since) return answer(304);
    const type = types[path.extname(file)] ?? 'application/octet-stream';
    const headers = { 'Content-Type': type, 'Last-Modified': modified.toUTCString(), Vary: 'Accept-Encoding' };
    let body = fs.readFileSync(file);
    if (compress && compressible(type) && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '')) {
      const stamp = `${stat.mtimeMs} ${stat.size}`;
      if (gzipped.get(file)?.stamp !== stamp) gzipped.set(file, { stamp, body: zlib.gzipSync(body, { level: 9 }) });
      body = gzipped.get(file).body;
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    return answer(200, headers, body);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requested: () => log.filter((entry) => entry.status === 200).map((entry) => entry.path),
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}

// A browser with a fresh profile, removed again by close(): the engine's,
// or `which`. Returns the puppeteer Browser. webgl: false starts it with
// WebGL switched off, as some players' browsers are.
export async function launch({ webgl = true, which = engine } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tw-web-profile-'));
  const browser = which === 'firefox'
    ? await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.TW_FIREFOX ?? '/usr/bin/firefox-esr',
      headless: false,
      userDataDir: profile,
      defaultViewport: viewport,
      extraPrefsFirefox: { ...firefoxPrefs, ...(webgl ? {} : { 'webgl.disabled': true }) },
    })
    : await puppeteer.launch({
      executablePath: process.env.TW_CHROMIUM ?? '/usr/bin/chromium',
      headless: true,
      userDataDir: profile,
      defaultViewport: viewport,
      args: [...chromiumArgs, ...(webgl ? [] : ['--disable-3d-apis'])],
    });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Polls fn (a Node function, may be async) until it returns a truthy value,
// which it returns; fails after `timeout` ms with `what` and the last value.
export async function waitFor(what, fn, { timeout = 20000, every = 50 } = {}) {
  const until = Date.now() + timeout;
  let last;
  for (;;) {
    last = await fn();
    if (last) return last;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what} (last: ${JSON.stringify(last)})`);
    await new Promise((resolve) => setTimeout(resolve, every));
  }
}

// The game's state through the probe (see probe.cpp for the fields).
export async function probe(page) {
  return page.evaluate(() => JSON.parse(Module.ccall('tw_probe_state', 'string', [], [])));
}

// Opens the game's page in a new tab of browser and waits until the game
// has started. With step: true the page asks for the host's step mode (no
// frame runs unless the test asks); otherwise the browser's frame loop runs
// and this waits for its first frame. `before` is a function the page runs
// before any of its own scripts (puppeteer's evaluateOnNewDocument), given
// `beforeArg`. Console lines are kept in page.twConsole.
// Runs body(browser) in a browser of its own (launch's options), closed
// after it whatever happens.
export async function withBrowser(body, options) {
  const browser = await launch(options);
  try {
    return await body(browser);
  } finally {
    await browser.close();
  }
}

// `viewport` (puppeteer's, touch and device scale included) is set before
// the page loads.
export async function openGame(browser, url, { step = false, before, beforeArg, viewport: size } = {}) {
  const page = await browser.newPage();
  if (size) await page.setViewport(size);
  page.twConsole = [];
  page.on('console', (message) => page.twConsole.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => page.twConsole.push(`pageerror: ${error.message}`));
  if (step) await page.evaluateOnNewDocument(() => { window.twStepMode = true; });
  if (before) await page.evaluateOnNewDocument(before, beforeArg);
  await page.goto(new URL('index.html', url).href);
  await gameStarted(page, step);
  return page;
}

// Waits until the game on page has started (after a load or a reload).
export async function gameStarted(page, step) {
  const problem = () => page.$eval('#status', (line) => (line.className === 'problem' ? line.textContent : ''));
  try {
    await page.waitForFunction((step) => {
      if (document.getElementById('status').className === 'problem') return true;
      if (typeof Module === 'undefined' || !Module.calledRun || typeof Module._tw_probe_state !== 'function') return false;
      if (!JSON.parse(Module.ccall('tw_probe_state', 'string', [], [])).started) return false;
      return step || Browser.mainLoop.currentFrameNumber > 0;
    }, { timeout: 30000, polling: 50 }, step);
  } catch (error) {
    const probed = await page.evaluate(() => typeof Module !== 'undefined' && Module.calledRun &&
      typeof Module._tw_probe_state !== 'function').catch(() => false);
    if (probed) throw new Error('the page has no probe: build it with scripts/build-web.sh --testing');
    throw error;
  }
  const said = await problem();
  if (said) throw new Error(`the page shows a problem: ${said}`);
}

// ---- Step mode: the test moves the game's clock.

// One pass of the frame loop (a render, then exactly one update), n times;
// returns the state after the last.
export async function passes(page, n = 1) {
  return page.evaluate((n) => {
    for (let i = 0; i < n; ++i) Module._tw_step_pass();
    return JSON.parse(Module.ccall('tw_probe_state', 'string', [], []));
  }, n);
}

// Passes one at a time until until(state) holds; fails after `limit`.
export async function passUntil(page, what, until, limit = 2000) {
  let state = await probe(page);
  for (let i = 0; i < limit && !until(state); ++i) state = await passes(page, 1);
  if (!until(state)) throw new Error(`no ${what} after ${limit} passes: ${JSON.stringify(state)}`);
  return state;
}

// The canvas's picture as rows from the top, RGBA bytes (the drawing buffer,
// kept readable by the testing build's -sGL_TESTING).
export async function readCanvas(page) {
  const data = await page.evaluate(() => {
    const gl = Module.ctx;
    const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
    const pixels = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    return { w, h, base64: btoa(text) };
  });
  const bottomUp = Buffer.from(data.base64, 'base64');
  const rgba = Buffer.alloc(bottomUp.length);
  const row = data.w * 4;
  for (let y = 0; y < data.h; ++y) bottomUp.copy(rgba, y * row, (data.h - 1 - y) * row, (data.h - y) * row);
  return { width: data.w, height: data.h, rgba };
}

// The stored high-score set, as the page's storage holds it: its texts
// (names, scores, the best game's replay), or null when nothing is stored.
export const scoreKey = 'tumblewick:kelvaran://data/score_files';
export async function storedScoreTexts(page) {
  const value = await page.evaluate((key) => localStorage.getItem(key), scoreKey);
  return value === null ? null : decodeStoredSet(value);
}

// "file set 1\n" then per text "<UTF-8 byte length>\n<text>"; throws on
// anything else.
export function decodeStoredSet(value) {
  const bytes = Buffer.from(value, 'utf8');
  const header = 'file set 1\n';
  if (bytes.subarray(0, header.length).toString() !== header) throw new Error(`not a stored set: ${JSON.stringify(value)}`);
  const texts = [];
  let at = header.length;
  while (at < bytes.length) {
    const end = bytes.indexOf(10, at);
    if (end < 0 || !/^\d+$/.test(bytes.subarray(at, end).toString())) throw new Error(`bad length in ${JSON.stringify(value)}`);
    const length = Number(bytes.subarray(at, end).toString());
    texts.push(bytes.subarray(end + 1, end + 1 + length).toString('utf8'));
    at = end + 1 + length;
  }
  if (at !== bytes.length) throw new Error(`stored set runs past its end: ${JSON.stringify(value)}`);
  return texts;
}

// The table the two texts hold: 3 characters per name (space padded), 5
// digits per score, best first.
export function tableFromTexts([names, scores]) {
  const table = [];
  for (let i = 0; i * 5 < scores.length || i * 3 < names.length; ++i)
    table.push({ name: names.slice(i * 3, i * 3 + 3).trimEnd(), score: Number(scores.slice(i * 5, i * 5 + 5) || 0) });
  return table;
}
