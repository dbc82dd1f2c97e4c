// Playing by touch on a phone (portrait and landscape) and a tablet: the
// page's touches reach the game, its gestures steer the piece, a second
// finger and a tap that closes the help card do nothing else, and the page
// never scrolls or zooms. Then a whole game by touch, its name typed through
// the page's name field as a phone's own keyboard types it.
//
// Chromium only: touch emulation is Chromium's DevTools protocol's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { serve, withBrowser, openGame, passes, passUntil, probe, storedScoreTexts, siteDir } from './support/page.mjs';
import { boardMiddle, playScoredGame, playToGameOver, touchDriver, touchScreen } from './support/steer.mjs';

let server;
before(async () => { server = await serve(siteDir); });
after(async () => { await server?.close(); });

const touchDevice = (width, height, deviceScaleFactor) =>
  ({ width, height, deviceScaleFactor, isMobile: true, hasTouch: true });
const devices = [
  { name: 'a phone held upright', viewport: touchDevice(390, 844, 3) },
  { name: 'a phone on its side', viewport: touchDevice(844, 390, 3) },
  { name: 'a tablet', viewport: touchDevice(820, 1180, 2) },
];

const kinds = (s) => [s.pieceTop, s.pieceMiddle, s.pieceBottom];
const [midX, midY] = boardMiddle;

// Each case starts with a game in play and the piece where it starts.
const cases = [
  {
    name: 'a drag moves the piece one column per column-width, as the finger moves',
    run: async (page, screen, s0) => {
      await screen.start(1, [midX, midY]);
      await screen.move(1, [midX - 32, midY + 2]);
      let s = await passes(page, 1);
      assert.equal(s.pieceColumn, s0.pieceColumn - 1, 'one column while the finger is still down');
      await screen.move(1, [midX - 64, midY]);
      s = await passes(page, 1);
      assert.equal(s.pieceColumn, s0.pieceColumn - 2);
      await screen.move(1, [midX + 32, midY]);
      s = await passes(page, 1);
      assert.equal(s.pieceColumn, s0.pieceColumn + 1, 'back under the finger');
      await screen.end(1);
      s = await passes(page, 2);
      assert.equal(s.pieceColumn, s0.pieceColumn + 1, 'lifting the finger moves nothing');
      assert.deepEqual(kinds(s), kinds(s0), 'a drag is no tap');
    },
  },
  {
    name: 'a flick put down, moved and lifted between two updates still counts',
    run: async (page, screen, s0) => {
      await screen.start(1, [midX, midY]);
      await screen.move(1, [midX + 64, midY]);
      await screen.end(1);
      const s = await passes(page, 1);
      assert.equal(s.pieceColumn, s0.pieceColumn + 2);
    },
  },
  {
    name: 'a tap cycles the blocks, and so does a finger that moves less than 10 pixels',
    run: async (page, screen, s0) => {
      await screen.tap([midX, midY]);
      let s = await passes(page, 1);
      assert.deepEqual(kinds(s), [s0.pieceMiddle, s0.pieceBottom, s0.pieceTop]);
      await screen.start(1, [midX, midY]);
      await screen.move(1, [midX + 6, midY + 5]);
      await screen.end(1);
      s = await passes(page, 1);
      assert.deepEqual(kinds(s), [s0.pieceBottom, s0.pieceTop, s0.pieceMiddle]);
      assert.equal(s.pieceColumn, s0.pieceColumn);
    },
  },
  {
    name: 'a drag down drops fast while the finger stays down, and stops when it lifts',
    run: async (page, screen, s0) => {
      await screen.start(1, [midX, midY]);
      await screen.move(1, [midX, midY + 48]);
      let s = await passes(page, 4);
      assert.ok(s.pieceRow >= s0.pieceRow + 3, `a row per frame while held: ${s0.pieceRow} -> ${s.pieceRow}`);
      await screen.end(1);
      const lifted = await passes(page, 1);
      s = await passes(page, 5);
      assert.ok(s.pieceRow <= lifted.pieceRow + 1, `slow again: ${lifted.pieceRow} -> ${s.pieceRow}`);
      assert.deepEqual(kinds(s), kinds(s0), 'a drag down is no tap');
    },
  },
  {
    name: 'a second finger changes nothing',
    run: async (page, screen, s0) => {
      await screen.start(1, [midX, midY]);
      await passes(page, 1);
      await screen.start(2, [midX + 20, midY + 40]);
      await screen.move(2, [midX + 90, midY + 120]);
      await screen.end(2);
      await screen.start(2, [midX - 40, midY]);
      await screen.end(2);
      const s = await passes(page, 2);
      assert.equal(s.pieceColumn, s0.pieceColumn);
      assert.deepEqual(kinds(s), kinds(s0));
      assert.ok(s.pieceRow <= s0.pieceRow + 1, 'no drop');
      await screen.move(1, [midX, midY + 40]);  // lifted as a drag: no tap
      await screen.end(1);
    },
  },
  {
    name: "the page's help button shows the card, and the tap that closes it does nothing else",
    run: async (page, screen, s0) => {
      await page.tap('#buttons button[data-key="112"]');
      let s = await passes(page, 1);
      assert.equal(s.helpShown, true);
      assert.equal(s.paused, true, 'the card holds the game');
      await screen.tap([midX, midY]);
      s = await passes(page, 3);
      assert.equal(s.helpShown, false);
      assert.equal(s.paused, false);
      assert.deepEqual(kinds(s), kinds(s0), 'the closing tap cycled nothing');
    },
  },
  {
    name: "the page's pause button pauses and a tap under the pause does nothing",
    run: async (page, screen, s0) => {
      await page.tap('#buttons button[data-key="27"]');
      let s = await passes(page, 1);
      assert.equal(s.paused, true);
      await screen.tap([midX, midY]);
      await page.tap('#buttons button[data-key="27"]');
      s = await passes(page, 2);
      assert.equal(s.paused, false);
      assert.deepEqual(kinds(s), kinds(s0));
    },
  },
];

for (const { name, viewport } of devices) {
  test(`touch on ${name} (${viewport.width}x${viewport.height} at ${viewport.deviceScaleFactor})`, { timeout: 120000 }, async (t) => {
    await withBrowser(async (browser) => {
      const page = await openGame(browser, server.url, { step: true, viewport });
      const screen = await touchScreen(page);
      await screen.tap([midX, midY]);
      let s = await passes(page, 1);
      assert.equal(s.inTitle, false, 'a tap on the title starts a game');
      for (const c of cases) {
        await t.test(c.name, async () => {
          // A fresh piece at the top of the board, where it starts.
          await page.evaluate(() => Module._tw_probe_fresh_board());
          s = await passes(page, 1);
          await c.run(page, screen, s);
        });
      }
      const view = await page.evaluate(() => ({ scrollX, scrollY, scale: visualViewport.scale }));
      assert.deepEqual(view, { scrollX: 0, scrollY: 0, scale: 1 }, 'the page neither scrolled nor zoomed');
    });
  });
}

test('a whole game played by touch on a phone, its name typed on the phone\'s keyboard', { timeout: 180000 }, async () => {
  await withBrowser(async (browser) => {
    const page = await openGame(browser, server.url, { step: true, viewport: devices[0].viewport });
    const driver = await touchDriver(page);
    await playScoredGame(driver);
    const over = await playToGameOver(driver);
    assert.ok(over.score > 0 && over.enteringName);
    // A tap on "type your name" focuses the name field (which brings up the
    // keyboard) and starts no game.
    await driver.screen.tap([120, 312]);
    let s = await passes(page, 2);
    assert.equal(s.inTitle, true, 'the tap on the name line started no game');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'name-field');
    // A phone keyboard's capitals count as small letters.
    for (const key of ['Z', 'Q', 'x', 'Backspace', '7']) {
      await page.keyboard.press(key);
      s = await passes(page, 1);
    }
    assert.equal(s.playerName, 'zq7');
    await page.keyboard.press('Enter');
    s = await passes(page, 1);
    assert.equal(s.enteringName, false);
    assert.deepEqual(s.table[0], { name: 'zq7', score: over.score });
    assert.deepEqual((await storedScoreTexts(page)).slice(0, 2), ['zq7', String(over.score).padStart(5, '0')]);
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'name-field', 'the field lets the keyboard go');
  });
});
