// The page in real time, as a player has it: the sound device is made only
// once the first frame is on screen; a hidden tab or a page that
// lost focus holds the game (no update runs) and gets it back without
// catching up (a hidden tab's sound device is let sleep meanwhile), a still
// picture (the help card over a paused game) costs no WebGL call after it is
// drawn and lets the sound device sleep, and M switches the sound off and on again, as the audio
// library's sources show.
//
// Each pass of the browser's frame loop is watched from the page: the
// emscripten main loop's one iteration (Browser.mainLoop.runIter) is
// wrapped to count the updates it ran, read from the probe's tick (0..6,
// one step per update; a pass runs at most 4 updates).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { serve, withBrowser, openGame, probe, waitFor, siteDir } from './support/page.mjs';

let server;
before(async () => { server = await serve(siteDir); });
after(async () => { await server?.close(); });

const withGame = (body) => withBrowser(async (browser) => body(await openGame(browser, server.url), browser));

// Starts a game and waits until its piece falls.
async function startGame(page) {
  await page.keyboard.press(' ');
  await waitFor('a falling piece', async () => {
    const state = await probe(page);
    return !state.inTitle && state.pieceRow >= 1;
  });
}

// From now on, window.twPasses in the page lists every pass of the frame
// loop: { updates, suspended } (with the drop held, every update leaves the
// tick at 0: the count then reads 0, and the piece is what moves).
async function watchPasses(page) {
  await page.evaluate(() => {
    const tick = () => JSON.parse(Module.ccall('tw_probe_state', 'string', [], [])).tick;
    const loop = Browser.mainLoop;
    const runIter = loop.runIter;
    window.twPasses = [];
    loop.runIter = function (func) {
      const before = tick();
      runIter.call(this, func);
      const state = JSON.parse(Module.ccall('tw_probe_state', 'string', [], []));
      window.twPasses.push({ updates: (state.tick - before + 7) % 7, suspended: state.suspended });
    };
  });
}
const passCount = (page) => page.evaluate(() => window.twPasses.length);
const passesFrom = (page, from) => page.evaluate((from) => window.twPasses.slice(from), from);

// The state while the game is held: the same over a second of probes.
async function heldState(page) {
  const first = await probe(page);
  assert.equal(first.suspended, true);
  for (let i = 0; i < 10; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    const now = await probe(page);
    assert.deepEqual([now.tick, now.pieceRow, now.board], [first.tick, first.pieceRow, first.board],
      'nothing in the game moves while it is held, not even in a frame drawn meanwhile');
  }
  return first;
}

// After the game is given back: it runs again, the first pass that updates
// runs one update (no catching up on the time away), and the piece falls on.
async function resumed(page, from, held) {
  await waitFor('updates again', async () => (await passesFrom(page, from)).some((pass) => pass.updates > 0));
  const first = (await passesFrom(page, from)).find((pass) => pass.updates > 0);
  assert.deepEqual(first, { updates: 1, suspended: false }, 'the first update after the return runs alone');
  await waitFor('the piece falling on', async () => (await probe(page)).pieceRow !== held.pieceRow, { timeout: 10000 });
}

const soundState = (page) => page.evaluate(() => AL.currentCtx.audioCtx.state);

// A browser can take most of a second to start its audio: the page's first
// frame does not wait for it. The sound device is made after that frame
// is on screen, and plays from then on.
test('the sound device is made after the first frame is on screen', { timeout: 60000 }, async () => {
  await withBrowser(async (browser) => {
    const page = await openGame(browser, server.url, {
      before: () => {
        const Plain = window.AudioContext;
        window.twAudioMadeAfterPasses = [];
        window.AudioContext = function (options) {
          window.twAudioMadeAfterPasses.push(typeof Browser === 'undefined' ? 0 : Browser.mainLoop.currentFrameNumber);
          return new Plain(options);
        };
        window.AudioContext.prototype = Plain.prototype;
      },
    });
    await waitFor('the sound device made', () => page.evaluate(() => window.twAudioMadeAfterPasses.length > 0));
    const passes = await page.evaluate(() => window.twAudioMadeAfterPasses);
    assert.equal(passes.length, 1, 'one audio context');
    assert.ok(passes[0] >= 1, `made after ${passes[0]} passes of the frame loop`);
    await startGame(page);
    await waitFor('the sound running', async () => (await soundState(page)) === 'running', { timeout: 5000 });
  });
});

test('a hidden tab runs no update and lets the sound device sleep; shown again it goes on without catching up', { timeout: 90000 }, async () => {
  await withGame(async (page, browser) => {
    await startGame(page);
    await watchPasses(page);
    await waitFor('the sound running', async () => (await soundState(page)) === 'running', { timeout: 5000 });
    const other = await browser.newPage();
    await other.bringToFront();
    await waitFor('the tab hidden and the game suspended', async () =>
      (await page.evaluate(() => document.visibilityState)) === 'hidden' && (await probe(page)).suspended);
    const hiddenFrom = await passCount(page);
    const held = await heldState(page);
    assert.deepEqual((await passesFrom(page, hiddenFrom)).filter((pass) => pass.updates > 0), []);
    await waitFor('the sound suspended', async () => (await soundState(page)) === 'suspended', { timeout: 5000 });

    const back = await passCount(page);
    await page.bringToFront();
    await waitFor('the tab shown', async () => (await page.evaluate(() => document.visibilityState)) === 'visible');
    await resumed(page, back, held);
    await waitFor('the sound running again', async () => (await soundState(page)) === 'running', { timeout: 5000 });
  });
});

test('a page that lost focus holds its game (no update runs, nothing falls) until focus returns', { timeout: 90000 }, async () => {
  await withGame(async (page) => {
    await startGame(page);
    await watchPasses(page);
    // The player holds the drop as another window takes the focus: every
    // update sets the tick to 0, the frame's fall step, so a frame drawn
    // while held must not move the piece either. The window's blur and
    // focus events are sent as the browser sends them.
    await page.keyboard.down('ArrowDown');
    await waitFor('the drop under way', async () => (await probe(page)).tick === 0);
    await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
    const blurredFrom = await passCount(page);
    const held = await heldState(page);
    // Whether frames go on meanwhile is the host's choice; none updates.
    const whileBlurred = await passesFrom(page, blurredFrom);
    assert.deepEqual(whileBlurred.filter((pass) => pass.updates > 0 || !pass.suspended), []);

    const back = await passCount(page);
    await page.keyboard.up('ArrowDown');
    await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
    await resumed(page, back, held);
  });
});

// The sources the OpenAL library plays (library_openal.js): a sound plays
// when a source enters AL_PLAYING with Web Audio buffers queued on it.
const AlPlaying = 0x1012;

async function watchSounds(page) {
  await page.evaluate((playing) => {
    window.twSoundsStarted = 0;
    const setSourceState = AL.setSourceState;
    AL.setSourceState = function (source, state) {
      setSourceState.call(this, source, state);
      if (state === playing && source.state === playing && source.audioQueue.length > 0) window.twSoundsStarted += 1;
    };
  }, AlPlaying);
}

const soundsStarted = (page) => page.evaluate(() => window.twSoundsStarted);
const sourcesPlaying = (page) => page.evaluate((playing) =>
  Object.values(AL.currentCtx.sources).filter((source) => source.state === playing).length, AlPlaying);

// Presses Space in play (the piece cycles, with its sound) and waits until
// the piece shows it.
async function cycle(page) {
  const before = await probe(page);
  await page.keyboard.press(' ');
  await waitFor('the piece cycled', async () => (await probe(page)).pieceBottom === before.pieceTop);
}

async function switchSound(page, on) {
  await page.keyboard.press('KeyM');
  await waitFor(`the sound switched ${on ? 'on' : 'off'}`, async () => (await probe(page)).soundOn === on);
}

// From now on, window.twGlCalls counts every call the page makes on its
// WebGL context, and window.twGlCallPass is the frame loop's pass (counted
// by emscripten's main loop) of the latest.
async function countGlCalls(page) {
  await page.evaluate(() => {
    const gl = Module.ctx;
    window.twGlCalls = 0;
    window.twGlCallPass = -1;
    for (const name of Object.getOwnPropertyNames(WebGLRenderingContext.prototype)) {
      const plain = gl[name];
      if (typeof plain !== 'function') continue;
      gl[name] = function (...args) {
        window.twGlCalls += 1;
        window.twGlCallPass = Browser.mainLoop.currentFrameNumber;
        return plain.apply(this, args);
      };
    }
  });
}
const passNumber = (page) => page.evaluate(() => Browser.mainLoop.currentFrameNumber);

test('a still picture is drawn once: the help card over a paused game makes no WebGL call and lets the sound device sleep until it goes', { timeout: 90000 }, async () => {
  await withGame(async (page) => {
    await startGame(page);
    await waitFor('the sound running', async () => (await soundState(page)) === 'running', { timeout: 5000 });
    await countGlCalls(page);
    await page.keyboard.press('F1');
    await waitFor('the help card', async () => (await probe(page)).helpShown);
    const shownAt = await passNumber(page);
    await waitFor('the card drawn', async () => (await page.evaluate(() => window.twGlCallPass)) > shownAt);
    const drawnAt = await passNumber(page);
    const callsThen = await page.evaluate(() => window.twGlCalls);
    // Sixty of the browser's frames: a second, a dozen of the game's.
    await waitFor('a second of frames', async () => (await passNumber(page)) >= drawnAt + 60, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.twGlCalls), callsThen, 'no WebGL call while the picture stands');
    assert.equal((await probe(page)).helpShown, true);
    await waitFor('the sound device asleep', async () => (await soundState(page)) === 'suspended', { timeout: 5000 });
    // The page's own waking, on any touch, click or key, leaves it to the game
    // (every key would take the card away: a click on the page stands in).
    await page.evaluate(() => document.dispatchEvent(new MouseEvent('click')));
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await soundState(page), 'suspended', 'the page leaves the paused game\'s device asleep');

    await page.keyboard.press('ArrowLeft');
    await waitFor('the card gone and the game drawn again', async () =>
      !(await probe(page)).helpShown && (await page.evaluate(() => window.twGlCalls)) > callsThen);
    await waitFor('the sound running again', async () => (await soundState(page)) === 'running', { timeout: 5000 });
  });
});

test('M silences the game and M again brings its sound back', { timeout: 90000 }, async () => {
  await withGame(async (page) => {
    // A context may start suspended and begin running a moment later
    // (Firefox does), with no gesture needed when the browser allows sound.
    await waitFor('the sound running', async () => (await soundState(page)) === 'running', { timeout: 5000 });
    await startGame(page);
    await watchSounds(page);

    await cycle(page);
    await waitFor('the cycle sound playing', async () => (await soundsStarted(page)) > 0);

    await switchSound(page, false);
    assert.equal(await sourcesPlaying(page), 0, 'switching off stops every sound at once');
    const silentFrom = await soundsStarted(page);
    await cycle(page);
    await cycle(page);
    assert.equal(await soundsStarted(page), silentFrom, 'no sound starts while the sound is off');
    assert.equal(await sourcesPlaying(page), 0);

    await switchSound(page, true);
    await cycle(page);
    await waitFor('the cycle sound playing again', async () => (await soundsStarted(page)) > silentFrom);
  });
});
