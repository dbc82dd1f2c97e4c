// Playing the game in step mode through the page's own input, steered by the
// probe: a keyboard and a scripted pad, each a "driver" with the same
// moves, and one way to play a game that scores and then ends.
//
// Every move is an input the page receives (a key event, or a new state of
// the pad the page reads through navigator.getGamepads) followed by the
// passes that let an update read it; each returns the probe's state after.
import { passes, passUntil, probe } from './page.mjs';

// The keyboard: puppeteer's key events reach the page's listeners, which
// the game hears through the GLFW port, as a player's keys would.
export function keyDriver(page) {
  const key = async (name) => {
    await page.keyboard.press(name);
    return passes(page, 1);
  };
  return {
    page,
    start: () => key(' '),
    left: () => key('ArrowLeft'),
    right: () => key('ArrowRight'),
    cycle: () => key(' '),
    holdDrop: async (on) => {
      await (on ? page.keyboard.down('ArrowDown') : page.keyboard.up('ArrowDown'));
      return passes(page, 1);
    },
    // Types name, then Enter.
    enterName: async (name) => {
      for (const c of name) await key(c);
      return key('Enter');
    },
  };
}

// The standard mapping's buttons and the left stick's axes.
export const Pad = { A: 0, B: 1, Back: 8, Start: 9, Up: 12, Down: 13, Left: 14, Right: 15 };

// The page half of a scripted pad: run before the page's scripts (as
// openGame's `before`), it replaces navigator.getGamepads with one pad in
// the standard mapping whose state window.twPad holds.
export function installPad() {
  const button = () => ({ pressed: false, touched: false, value: 0 });
  window.twPad = {
    id: 'Tumblewick test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
    timestamp: 0, axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, button),
  };
  navigator.getGamepads = () => [window.twPad, null, null, null];
}

export async function setPad(page, { buttons = {}, axes = {} }) {
  await page.evaluate((buttons, axes) => {
    for (const [index, down] of Object.entries(buttons))
      Object.assign(window.twPad.buttons[index], { pressed: down, touched: down, value: down ? 1 : 0 });
    for (const [index, value] of Object.entries(axes)) window.twPad.axes[index] = value;
    window.twPad.timestamp += 1;
  }, buttons, axes);
}

// The pad: a press is one update with the button down and one with it up,
// as a quick press between two samples of the pad cannot be seen.
export function padDriver(page) {
  const press = async (index) => {
    await setPad(page, { buttons: { [index]: true } });
    await passes(page, 1);
    await setPad(page, { buttons: { [index]: false } });
    return passes(page, 1);
  };
  // The left stick pushed along x (1 right, -1 left) for one update.
  const stick = async (x) => {
    await setPad(page, { axes: { 0: x } });
    await passes(page, 1);
    await setPad(page, { axes: { 0: 0 } });
    return passes(page, 1);
  };
  return {
    page,
    press,
    stick,
    start: () => press(Pad.Start),
    left: () => press(Pad.Left),
    right: () => stick(1),
    cycle: () => press(Pad.A),
    holdDrop: async (on) => {
      await setPad(page, { buttons: { [Pad.Down]: on } });
      return passes(page, 1);
    },
    // Chooses each character with d-pad up and down (from none: up gives
    // the alphabet's first, down its last), takes it with A, then Start.
    enterName: async (name, alphabet) => {
      let state;
      for (const c of name) {
        const at = alphabet.indexOf(c);
        const ups = at + 1, downs = alphabet.length - at;
        const [button, times] = ups <= downs ? [Pad.Up, ups] : [Pad.Down, downs];
        for (let i = 0; i < times; ++i) state = await press(button);
        if (state.padNameChoice !== at) throw new Error(`the pad chose ${state.padNameChoice}, not ${at} ('${c}')`);
        state = await press(Pad.A);
      }
      return press(Pad.Start);
    },
  };
}

// Holds the drop until the falling piece has landed (a new piece starts
// higher than the last row seen) or the game has ended; returns the state.
async function dropPiece(driver) {
  let state = await probe(driver.page);
  let row = state.pieceRow;
  state = await driver.holdDrop(true);
  for (let i = 0; i < 40 && state.pieceRow >= row && !state.enteringName; ++i) {
    row = state.pieceRow;
    state = await passes(driver.page, 1);
  }
  if (state.pieceRow >= row && !state.enteringName) throw new Error(`the piece did not land: ${JSON.stringify(state)}`);
  return driver.holdDrop(false);
}

// Starts a game and lays three blocks of one kind side by side on the floor
// (columns 0, 1, 2), parking pieces without that kind in columns 5 and 4,
// as the desktop's end-to-end PlayScoredGame does by sight; returns the
// state once the run has scored.
export async function playScoredGame(driver) {
  await driver.start();
  let state = await passUntil(driver.page, 'game in play', (s) => !s.inTitle, 10);
  const runColumns = [0, 1, 2], parking = [5, 4];
  let kind = null, laid = 0, parked = 0;
  while (laid < 3) {
    if (parked >= 8) throw new Error(`no piece of kind ${kind} came in 8 pieces`);
    state = await probe(driver.page);
    if (kind === null) kind = state.pieceBottom;
    const fits = [state.pieceTop, state.pieceMiddle, state.pieceBottom].includes(kind);
    for (let i = 0; fits && i < 2 && state.pieceBottom !== kind; ++i) state = await driver.cycle();
    if (fits && state.pieceBottom !== kind) throw new Error(`cycling did not bring kind ${kind} to the bottom`);
    const column = fits ? runColumns[laid] : parking[parked++ % 2];
    for (let i = 0; i < 6 && state.pieceColumn !== column; ++i)
      state = await (state.pieceColumn > column ? driver.left() : driver.right());
    if (state.pieceColumn !== column) throw new Error(`the piece did not reach column ${column}: ${JSON.stringify(state)}`);
    await dropPiece(driver);
    if (fits) ++laid;
  }
  return passUntil(driver.page, 'score from the run of three', (s) => s.score > 0, 10);
}

// Drops every piece where it starts until the game ends; returns the state
// with the name prompt up.
export async function playToGameOver(driver) {
  await driver.holdDrop(true);
  const state = await passUntil(driver.page, 'game over', (s) => s.enteringName, 1500);
  await driver.holdDrop(false);
  return state;
}

// Touches as a touch screen sends them (the DevTools protocol's touch
// events: trusted, with every finger still down in each event, so a second
// finger is a second finger and not the first one lifted). Places are the
// picture's pixels, turned into the page's CSS pixels through the canvas's
// box on the page.
export async function touchScreen(page) {
  const session = await page.createCDPSession();
  const box = await page.$eval('#canvas', (canvas) => {
    const r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const css = ([x, y]) => ({ x: box.left + x * box.width / 240, y: box.top + y * box.height / 480 });
  const down = new Map();  // id -> CSS place
  const send = (type) => session.send('Input.dispatchTouchEvent', {
    type, touchPoints: [...down].map(([id, at]) => ({ id, ...at, radiusX: 1, radiusY: 1, force: 1 })),
  });
  return {
    box,
    // Puts finger id down at a picture place.
    start: async (id, at) => { down.set(id, css(at)); await send('touchStart'); },
    move: async (id, at) => { down.set(id, css(at)); await send('touchMove'); },
    // A touchEnd names the fingers that lift.
    end: async (id) => {
      const at = down.get(id);
      down.delete(id);
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [{ id, ...at }] });
      return at;
    },
    tap: async (at) => {
      down.set(99, css(at));
      await send('touchStart');
      const place = down.get(99);
      down.delete(99);
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [{ id: 99, ...place }] });
    },
  };
}

// The middle of the board, in picture pixels: where the touch driver's
// fingers come down (away from the name line and the page's buttons).
export const boardMiddle = [116, 180];

// The touch screen: a tap starts and cycles, a drag of one column's width
// moves one column, a finger dragged down and held drops.
export async function touchDriver(page) {
  const screen = await touchScreen(page);
  const drag = async (columns) => {
    const [x, y] = boardMiddle;
    await screen.start(1, [x, y]);
    await screen.move(1, [x + 32 * columns, y]);
    await screen.end(1);
    return passes(page, 1);
  };
  return {
    page,
    screen,
    start: async () => { await screen.tap(boardMiddle); return passes(page, 1); },
    left: () => drag(-1),
    right: () => drag(1),
    cycle: async () => { await screen.tap(boardMiddle); return passes(page, 1); },
    holdDrop: async (on) => {
      const [x, y] = boardMiddle;
      if (on) {
        await screen.start(2, [x, y]);
        await screen.move(2, [x, y + 64]);
      } else {
        await screen.end(2);
      }
      return passes(page, 1);
    },
  };
}
