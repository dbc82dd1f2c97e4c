// The page on screens of every shape: the picture at the largest whole
// scale that fits the whole viewport, sharp, centred, never scrolling; full
// screen from F11 and Alt+Enter; the game's keys kept from the browser; the
// sound woken by the first touch.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { serve, withBrowser, openGame, gameStarted, probe, waitFor, siteDir, chromiumOnly } from './support/page.mjs';

let server;
before(async () => { server = await serve(siteDir); });
after(async () => { await server?.close(); });

// Viewport (CSS pixels), device scale, and the whole scale expected: the
// largest for which 240 x 480 times it fits the viewport's device pixels.
const screens = [
  { width: 1920, height: 969, scale: 1, expected: 2 },
  { width: 1366, height: 768, scale: 1, expected: 1 },
  { width: 1280, height: 800, scale: 1, expected: 1 },
  { width: 1536, height: 730, scale: 1.25, expected: 1 },
  { width: 2560, height: 1440, scale: 1, expected: 3 },
  { width: 400, height: 300, scale: 1, expected: 1 },  // shrunk to fit, whole
  { width: 390, height: 844, scale: 3, expected: 4, touch: true },
  { width: 844, height: 390, scale: 3, expected: 2, touch: true },
  { width: 820, height: 1180, scale: 2, expected: 4, touch: true },
  { width: 360, height: 640, scale: 2, expected: 2, touch: true },
];

test('the picture takes the largest whole scale that fits the viewport, sharp and centred, and the page never scrolls', { timeout: 120000 }, async (t) => {
  await withBrowser(async (browser) => {
    const page = await openGame(browser, server.url);
    let touchBefore = false;
    for (const { width, height, scale, expected, touch = false } of screens) {
      await t.test(`${width}x${height} at ${scale}`, async () => {
        await page.setViewport({ width, height, deviceScaleFactor: scale, isMobile: touch, hasTouch: touch });
        // Puppeteer reloads the page to switch touch on.
        if (touch !== touchBefore) await gameStarted(page, false);
        touchBefore = touch;
        // The page fits the canvas on its resize event: wait for it.
        const measure = () => page.evaluate(() => {
          const canvas = document.getElementById('canvas');
          const r = canvas.getBoundingClientRect();
          // The page's own lines and buttons that show and cover the picture.
          const covering = [...document.querySelectorAll('.side, #buttons')].filter((e) => {
            const o = e.getBoundingClientRect();
            return o.width > 0 && o.height > 0 && o.left < r.right && o.right > r.left && o.top < r.bottom && o.bottom > r.top;
          }).map((e) => e.id || e.tagName);
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
                   pixels: [canvas.width, canvas.height], ratio: devicePixelRatio, covering,
                   scroll: [document.scrollingElement.scrollWidth - innerWidth, document.scrollingElement.scrollHeight - innerHeight] };
        });
        const fits = expected * 240 <= width * scale && expected * 480 <= height * scale;
        const sharp = (b) => Math.abs(b.width * b.ratio - b.pixels[0]) < 0.01;
        const settled = async () => {
          const [s, b] = [await probe(page), await measure()];
          return s.pictureScale === expected && b.bottom <= height + 0.01 && b.right <= width + 0.01 &&
            (!fits || sharp(b)) && [s, b];
        };
        const [shown, box] = await waitFor(`scale ${expected}`, settled, { timeout: 5000 })
          .catch(async () => [await probe(page), await measure()]);
        assert.equal(shown.pictureScale, expected);
        if (fits) {
          assert.deepEqual(box.pixels, [240 * expected, 480 * expected], 'the canvas holds the enlarged picture');
          assert.ok(sharp(box), `one canvas pixel per device pixel: ${JSON.stringify(box)}`);
        }
        assert.ok(box.left >= 0 && box.top >= 0 && box.right <= width + 0.01 && box.bottom <= height + 0.01,
          `the whole picture shows: ${JSON.stringify(box)}`);
        assert.ok(Math.abs(box.left - (width - box.right)) <= 1, 'centred across');
        assert.ok(Math.abs(box.top - (height - box.bottom)) <= 1, 'centred down');
        assert.deepEqual(box.scroll, [0, 0], 'nothing to scroll');
        assert.deepEqual(box.covering, [], "the page's lines and buttons keep off the picture");
      });
    }
  });
});

test('F11 and Alt+Enter put the page in full screen and Escape leaves it; the game\'s keys never reach the browser', { timeout: 60000 }, async () => {
  await withBrowser(async (browser) => {
    const page = await openGame(browser, server.url);
    await page.click('#canvas');
    await page.keyboard.press(' ');
    await waitFor('a game in play', async () => !(await probe(page)).inTitle);
    const full = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
    for (const keys of [['F11'], ['Alt', 'Enter']]) {
      for (const key of keys) await page.keyboard.down(key);
      for (const key of [...keys].reverse()) await page.keyboard.up(key);
      await waitFor(`full screen after ${keys.join('+')}`, async () => (await full()) === 'stage', { timeout: 5000 });
      await page.keyboard.press('Escape');
      await waitFor('full screen left after Escape', async () => (await full()) === null, { timeout: 5000 });
      assert.equal((await probe(page)).paused, false, 'the Escape that left full screen paused nothing');
    }
    await page.keyboard.press('F11');
    await waitFor('full screen again', async () => (await full()) === 'stage', { timeout: 5000 });
    await page.keyboard.press('F11');
    await waitFor('F11 leaving it', async () => (await full()) === null, { timeout: 5000 });
    // Which keys' browser defaults were cancelled, seen after every handler.
    await page.evaluate(() => {
      window.twKept = {};
      window.addEventListener('keydown', (e) => { window.twKept[e.key] = e.defaultPrevented; });
    });
    const kept = ['F1', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', ' ', 'PageUp', 'PageDown', 'Home', 'End', 'Backspace'];
    for (const key of ['KeyA', 'Digit7', ...kept.slice(1), 'F1']) await page.keyboard.press(key);
    const seen = await page.evaluate(() => window.twKept);
    for (const key of kept) assert.equal(seen[key], true, `${JSON.stringify(key)} is kept from the browser`);
    assert.equal(seen.a, false, 'a letter still types');
    assert.equal(seen['7'], false);
    await waitFor('F1 reaching the game', async () => (await probe(page)).helpShown, { timeout: 5000 });
  });
});

// Headless Chromium runs every audio context whatever its autoplay policy,
// so the test holds the game's context itself, as a phone's browser holds
// it until a gesture (or leaves it after an interruption): it must stay held
// while nothing happens and while a finger is down, and run once the finger
// lifts.
test('the sound held by the browser starts with the first touch, as it lifts',
  { timeout: 60000, skip: chromiumOnly('touch emulation') }, async () => {
  await withBrowser(async (browser) => {
    const page = await openGame(browser, server.url, { viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
    const session = await page.createCDPSession();
    const run = async (expression) => (await session.send('Runtime.evaluate',
      { expression, awaitPromise: true, userGesture: false, returnByValue: true })).result.value;
    assert.equal(await run('audioContexts.length'), 1, "the game's one audio context");
    assert.equal(await run('audioContexts[0].suspend().then(() => audioContexts[0].state)'), 'suspended');
    const frame = await run('Browser.mainLoop.currentFrameNumber');
    await waitFor('a few frames', async () => (await run('Browser.mainLoop.currentFrameNumber')) > frame + 10);
    assert.equal(await run('audioContexts[0].state'), 'suspended', 'nothing wakes it by itself');
    const point = { x: 195, y: 300 };
    await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    assert.equal(await run('new Promise((done) => setTimeout(() => done(audioContexts[0].state), 200))'), 'suspended',
      'a finger coming down is not yet a gesture');
    await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [point] });
    await waitFor('a running audio context', async () => (await run('audioContexts[0].state')) === 'running', { timeout: 5000 });
  });
});

// Every press counts whatever the frame rate: on a slowed machine (the CPU
// throttled sixfold), two quick presses of Left move the piece at least two
// columns (a key-up the slowed page sees late may make a press a hold, which
// moves on, as a held key does), and a quick tap of the screen cycles the
// piece, every time.
test('on a slow machine every press and tap still counts',
  { timeout: 90000, skip: chromiumOnly('CPU throttling and touch emulation') }, async () => {
  await withBrowser(async (browser) => {
    const page = await openGame(browser, server.url, { viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
    await page.emulateCPUThrottling(6);
    await page.focus('#canvas');
    await page.keyboard.press(' ');
    await waitFor('a game in play', async () => !(await probe(page)).inTitle);
    const session = await page.createCDPSession();
    const pause = (ms) => new Promise((done) => setTimeout(done, ms));
    for (let round = 0; round < 3; ++round) {
      await page.evaluate(() => Module._tw_probe_fresh_board());
      await page.keyboard.press('ArrowLeft');
      await pause(150);
      await page.keyboard.press('ArrowLeft');
      await waitFor(`two columns in round ${round}`, async () => (await probe(page)).pieceColumn <= 1, { timeout: 5000 })
        .catch(async () => assert.fail(`the piece is in column ${(await probe(page)).pieceColumn}, not 1 or 0`));
      const before = await probe(page);
      const point = { x: 195, y: 400 };
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [point] });
      const kinds = (s) => [s.pieceTop, s.pieceMiddle, s.pieceBottom].join();
      const cycled = [before.pieceMiddle, before.pieceBottom, before.pieceTop].join();
      await waitFor(`a cycle in round ${round}`, async () => kinds(await probe(page)) === cycled, { timeout: 5000 });
    }
    await page.emulateCPUThrottling(1);
  });
});
