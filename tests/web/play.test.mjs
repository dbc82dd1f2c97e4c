// Whole games played with the keyboard (step mode, steered by the probe),
// and the high-score table kept in the page's storage: the entry saved at
// the end of a game, kept over a reload, kept beside another tab's, and a
// storage that refuses the write.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';

import {
  serve, withBrowser, openGame, gameStarted, probe, waitFor, passUntil, storedScoreTexts, tableFromTexts, scoreKey, siteDir,
} from './support/page.mjs';
import { keyDriver, playScoredGame, playToGameOver } from './support/steer.mjs';

let server;
before(async () => { server = await serve(siteDir); });
after(async () => { await server?.close(); });

// The entries of a table that hold something.
const entries = (table) => table.filter((entry) => entry.name !== '' || entry.score !== 0);

// Brings page's tab to the front (the others are then hidden, and their
// games suspended) and waits until its game runs again.
async function front(page) {
  await page.bringToFront();
  await waitFor('the tab shown again', async () => !(await probe(page)).suspended);
}

// Plays a scoring game on page to its end and types `typed` (name unless
// given) for the name; returns the final score and the state after Enter.
async function scoreAndName(page, name, typed = name) {
  const driver = keyDriver(page);
  await playScoredGame(driver);
  const over = await playToGameOver(driver);
  assert.ok(over.score > 0 && over.inTitle, `the game ended with a score: ${JSON.stringify(over)}`);
  const state = await driver.enterName(typed);
  assert.equal(state.enteringName, false, `Enter accepts the name: ${JSON.stringify(state)}`);
  assert.equal(state.playerName, name);
  return { score: over.score, state };
}

test('a game played with the keys scores, ends, and the name typed (ZQ7 is zq7) is saved with its score', { timeout: 120000 }, async () => {
  await withBrowser(async (browser) => {
    const page = await openGame(browser, server.url, { step: true });
    assert.deepEqual(entries((await probe(page)).table), [], 'a fresh profile starts with an empty table');
    assert.equal(await storedScoreTexts(page), null);

    // Capitals (Shift, Caps Lock) count as their small letters.
    const { score, state } = await scoreAndName(page, 'zq7', 'ZQ7');
    assert.deepEqual(entries(state.table), [{ name: 'zq7', score }]);
    assert.equal(state.scoresUnsaved, false);
    // The desktop's two file formats, in the one stored value.
    const texts = await storedScoreTexts(page);
    assert.deepEqual(texts.slice(0, 2), ['zq7', String(score).padStart(5, '0')]);
    assert.match(texts[2], /^tumblewick replay 1\n/, "the best game's replay is kept with them");

    await page.reload();
    await gameStarted(page, true);
    const reloaded = await probe(page);
    assert.ok(reloaded.inTitle);
    assert.deepEqual(entries(reloaded.table), [{ name: 'zq7', score }], 'the reloaded page shows the saved entry');
    assert.deepEqual(page.twConsole.filter((line) => /^pageerror/.test(line)), [], 'no page error on the reload');
  });
});

test('two tabs that each started a game before the other saved keep both entries', { timeout: 180000 }, async () => {
  await withBrowser(async (browser) => {
    const first = await openGame(browser, server.url, { step: true });
    const second = await openGame(browser, server.url, { step: true });
    // Both games are under way, each with the empty table it loaded.
    for (const page of [first, second]) {
      await front(page);
      await keyDriver(page).start();
      await passUntil(page, 'a game in play', (s) => !s.inTitle, 5);
    }
    // The first tab's game was already started; playScoredGame's start key
    // then only cycles its piece.
    await front(first);
    const one = await scoreAndName(first, 'one');
    assert.deepEqual(entries(one.state.table), [{ name: 'one', score: one.score }]);

    await front(second);
    assert.deepEqual(entries((await probe(second)).table), [], 'the second tab still holds the table it loaded');
    const two = await scoreAndName(second, 'two');
    const both = [{ name: 'one', score: one.score }, { name: 'two', score: two.score }];
    const sorted = (list) => [...list].sort((a, b) => a.name.localeCompare(b.name));
    assert.deepEqual(sorted(entries(two.state.table)), both, 'the second save starts from what the first stored');
    assert.deepEqual(sorted(tableFromTexts(await storedScoreTexts(second))), both);

    await front(first);
    await first.reload();
    await gameStarted(first, true);
    assert.deepEqual(sorted(entries((await probe(first)).table)), both, 'the first tab, reloaded, shows both');
  });
});

test('a storage that refuses the write keeps the entry in the table and marks the scores unsaved', { timeout: 120000 }, async () => {
  await withBrowser(async (browser) => {
    // The browser's answer to a full quota, for the game's one key only.
    const refuse = (key) => {
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (name, value) {
        if (name === key) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return setItem.call(this, name, value);
      };
    };
    const page = await openGame(browser, server.url, { step: true, before: refuse, beforeArg: scoreKey });
    const { score, state } = await scoreAndName(page, 'ful');
    assert.equal(state.scoresUnsaved, true);
    assert.deepEqual(entries(state.table), [{ name: 'ful', score }]);
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), scoreKey), null);
    assert.ok(page.twConsole.some((line) => /high scores could not be saved.*quota/i.test(line)),
      `the console says why: ${page.twConsole.filter((line) => /score/i.test(line)).join(' | ')}`);
  });
});
