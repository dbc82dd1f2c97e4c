// A pad scripted through the page's Gamepad API (navigator.getGamepads, in
// the standard mapping, as the browser reports a real one): it starts a
// game, moves and cycles the piece, plays a scoring game to its end and
// enters the name (d-pad up and down choose a character, A takes it, Start
// accepts). Step mode: each pad state is read by exactly the updates the
// test runs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import { serve, withBrowser, openGame, passes, passUntil, probe, storedScoreTexts, siteDir } from './support/page.mjs';
import { Pad, installPad, padDriver, playScoredGame, playToGameOver, setPad } from './support/steer.mjs';

// The name alphabet of game/high_scores.h, in its order.
const NameAlphabet = 'abcdefghijklmnopqrstuvwxyz!1234567890';

let server;
before(async () => { server = await serve(siteDir); });
after(async () => { await server?.close(); });

// A page in step mode with the scripted pad, in a browser of its own.
const withPadGame = (body) => withBrowser(async (browser) => {
  const page = await openGame(browser, server.url, { step: true, before: installPad });
  await body(page, padDriver(page));
});

test('the pad\'s Start begins a game; d-pad and stick move the piece, A and B cycle it', { timeout: 60000 }, async () => {
  await withPadGame(async (page, pad) => {
    await passes(page, 3);
    assert.ok((await probe(page)).inTitle, 'a pad that does nothing starts nothing');
    await pad.start();
    let state = await passUntil(page, 'a game in play', (s) => !s.inTitle, 2);
    assert.equal(state.pieceColumn, 3);
    const moves = [
      { what: 'd-pad left', move: () => pad.press(Pad.Left), column: 2 },
      { what: 'stick left', move: () => pad.stick(-1), column: 1 },
      { what: 'd-pad right', move: () => pad.press(Pad.Right), column: 2 },
      { what: 'stick right', move: () => pad.stick(1), column: 3 },
    ];
    for (const { what, move, column } of moves) {
      state = await move();
      assert.equal(state.pieceColumn, column, what);
    }
    for (const button of ['A', 'B']) {
      const was = await probe(page);
      state = await pad.press(Pad[button]);
      assert.deepEqual([state.pieceTop, state.pieceMiddle, state.pieceBottom],
        [was.pieceMiddle, was.pieceBottom, was.pieceTop], `${button} cycles the piece`);
    }
    // A stick held left moves one column per update, as a held key does.
    await setPad(page, { axes: { 0: -1 } });
    state = await passes(page, 2);
    await setPad(page, { axes: { 0: 0 } });
    assert.equal(state.pieceColumn, 1, 'a held stick repeats once per update');
  });
});

test('a game played with the pad scores, ends, and the pad enters the name that is saved', { timeout: 120000 }, async () => {
  await withPadGame(async (page, pad) => {
    await playScoredGame(pad);
    const over = await playToGameOver(pad);
    assert.ok(over.score > 0);

    // Up from no choice gives the first character, and each further up the
    // next; down from no choice gives the last; A takes the choice.
    let state = await pad.press(Pad.Up);
    assert.equal(state.padNameChoice, 0);
    state = await pad.press(Pad.Up);
    assert.deepEqual([state.padNameChoice, state.playerName], [1, '']);
    state = await pad.press(Pad.A);
    assert.deepEqual([state.padNameChoice, state.playerName], [-1, 'b']);
    state = await pad.press(Pad.Down);
    assert.equal(NameAlphabet[state.padNameChoice], '0');
    state = await pad.press(Pad.A);
    assert.equal(state.playerName, 'b0');
    state = await pad.press(Pad.Start);
    assert.equal(state.enteringName, true, 'Start does not accept a name shorter than three');
    state = await pad.enterName('!', NameAlphabet);
    assert.deepEqual([state.playerName, state.enteringName], ['b0!', false]);
    assert.deepEqual(state.table[0], { name: 'b0!', score: over.score });
    assert.deepEqual((await storedScoreTexts(page)).slice(0, 2), ['b0!', String(over.score).padStart(5, '0')]);
  });
});
