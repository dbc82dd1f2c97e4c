// Replays in the browser: a game played in the page is kept with the table
// in the page's storage and plays again frame for frame; the title left
// alone plays it under its sign until a key ends it; and the games recorded
// by the desktop build (tests/game/replays) play the same games here.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { serve, withBrowser, openGame, passes, passUntil, probe, storedScoreTexts, siteDir } from './support/page.mjs';
import { keyDriver, playScoredGame, playToGameOver } from './support/steer.mjs';

const replaysDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../game/replays');

// What each kept recording plays to on every build, as the desktop's tests
// read it too: [name, score, board (rows from the top, joined by '/')].
const KeptGames = fs.readFileSync(path.join(replaysDir, 'outcomes.txt'), 'utf8')
  .split('\n')
  .filter((line) => line !== '' && !line.startsWith('#'))
  .map((line) => {
    const [name, score, board] = line.split(' ');
    return [name, Number(score), board];
  });

let server;
before(async () => { server = await serve(siteDir); });
after(async () => { await server?.close(); });

// Makes every pass of the page's step mode keep a hash of the frame it drew
// while window.twHashes is a list.
async function installFrameHashes(page) {
  await page.evaluate(() => {
    // Emscripten's export replaces itself with the bare function on its
    // first call, so the wrapper puts itself back after each.
    let pass = Module._tw_step_pass;
    window.twHashes = null;
    const hashingPass = () => {
      pass();
      pass = Module._tw_step_pass === hashingPass ? pass : Module._tw_step_pass;
      Module._tw_step_pass = hashingPass;
      if (!window.twHashes) return;
      const gl = Module.ctx;
      const pixels = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
      gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      let hash = 2166136261;
      for (let i = 0; i < pixels.length; ++i) hash = Math.imul(hash ^ pixels[i], 16777619) >>> 0;
      window.twHashes.push(hash);
    };
    Module._tw_step_pass = hashingPass;
  });
}

async function hashFrames(page, on) {
  return page.evaluate((on) => {
    const kept = window.twHashes;
    window.twHashes = on ? [] : null;
    return kept;
  }, on);
}

// Plays text's replay without the attract sign (the probe's one acting call).
async function watch(page, text) {
  return page.evaluate((text) => Module.ccall('tw_probe_watch_replay', 'number', ['string'], [text]), text);
}

const boardText = (board) => Array.from({ length: 13 }, (_, r) => board.map((column) => column[r]).join('') + '/').join('');
const stepsOf = (text) => Number(/^steps (\d+) /m.exec(text)[1]);

test('a game played in the page plays again frame for frame, and the title left alone shows it until a key', { timeout: 180000 }, async () => {
  await withBrowser(async (browser) => {
    const page = await openGame(browser, server.url, { step: true });
    await installFrameHashes(page);
    const driver = keyDriver(page);
    let state = await driver.start();
    assert.equal(state.inTitle, false, 'the pass that starts the game');
    // The recording starts from the frame after the start.
    await hashFrames(page, true);
    await playScoredGame(driver);
    await playToGameOver(driver);
    state = await driver.enterName('web');
    const recorded = await hashFrames(page, false);
    assert.equal(state.enteringName, false);
    const entry = state.table[0];
    assert.equal(entry.name, 'web');

    const texts = await storedScoreTexts(page);
    const replay = texts[2];
    assert.match(replay, /^tumblewick replay 1\ngame [^\n]+\nplayer web\nscore (\d+)\n/);
    assert.equal(Number(/^score (\d+)$/m.exec(replay)[1]), entry.score);
    const steps = stepsOf(replay);
    const frames = recorded.length;
    assert.equal(steps, frames + 1, 'one step per frame from the start to the name, and the one that takes it');

    assert.equal(await watch(page, replay), steps);
    await hashFrames(page, true);
    state = await passes(page, steps);
    const replayed = await hashFrames(page, false);
    for (let i = 0; i < frames; i += 12) assert.equal(replayed[i], recorded[i], `frame ${i}`);
    assert.equal(replayed[frames - 1], recorded[frames - 1], 'the last frame before the name is taken');
    assert.deepEqual([state.score, state.playerName, state.enteringName], [entry.score, 'web', false]);
    assert.deepEqual(state.table[0], entry, 'the replay ends on its table with its own entry');
    state = await passUntil(page, 'the end of the replay', (s) => !s.replayShowing, 40);
    assert.ok(state.inTitle && !state.enteringName, 'the title is back');
    assert.deepEqual(state.table[0], entry, 'the table is as it was');

    // Attract mode: 20 seconds of updates without input.
    let idle = 0;
    while (!state.replayShowing && idle < 400) {
      state = await passes(page, 1);
      ++idle;
    }
    assert.ok(state.replayShowing && idle >= 238 && idle <= 240, `the replay starts after 20 idle seconds (${idle} passes)`);
    assert.equal(state.inTitle, false, 'the replayed game is in play');
    await passes(page, 30);
    await page.keyboard.press('KeyX');
    state = await passes(page, 1);
    assert.equal(state.replayShowing, false, 'a key ends it');
    assert.ok(state.inTitle && !state.enteringName);
    assert.deepEqual(state.table[0], entry);
    assert.deepEqual(await storedScoreTexts(page), texts, 'the storage is as it was');
  });
});

test("the desktop build's kept recordings play the same games in the browser", { timeout: 120000 }, async () => {
  await withBrowser(async (browser) => {
    const page = await openGame(browser, server.url, { step: true });
    for (const [name, score, board] of KeptGames) {
      const text = fs.readFileSync(path.join(replaysDir, `${name}.replay`), 'utf8');
      const steps = await watch(page, text);
      assert.equal(steps, stepsOf(text), name);
      const state = await passes(page, steps);
      assert.equal(state.score, score, name);
      assert.equal(boardText(state.board), board, name);
      await passUntil(page, 'the end of the replay', (s) => !s.replayShowing, 40);
    }
    assert.equal((await probe(page)).replayStored, false, 'watching stores nothing');
  });
});
