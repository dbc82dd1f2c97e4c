// The page's figures for bench/run_web_bench.sh, from the web stage's own
// measures (tests/web/support/figures.mjs), in a fresh browser each (the
// engine TW_BROWSER names, tests/web/support/page.mjs):
//   node bench/web_figures.mjs first-frame SITE [PROFILE]
//                                 milliseconds from navigation to the page's
//                                 first frame; PROFILE names a DevTools network
//                                 profile ('Slow 4G'), Chromium only
//   node bench/web_figures.mjs first-frame-running SITE RUNS
//                                 the same RUNS times in one browser already
//                                 running, each a first visit (a context of
//                                 its own); one line of RUNS figures
//   node bench/web_figures.mjs cpu SITE SECONDS   CPU seconds of the whole
//                                                 browser: an empty page that
//                                                 only asks for animation
//                                                 frames, the idle title, play,
//                                                 the help card over a paused
//                                                 game (a still picture)
// Prints one line of figures.
import { firstFrame, runningBrowser, browserCpu, gameInPlay, stillPicture } from '../tests/web/support/figures.mjs';
import { serve, openGame } from '../tests/web/support/page.mjs';

const [what, site, third] = process.argv.slice(2);
const server = await serve(site);
try {
  if (what === 'first-frame') {
    console.log((await firstFrame(server, { network: third })).toFixed(0));
  } else if (what === 'first-frame-running') {
    const running = await runningBrowser();
    try {
      const times = [];
      for (let i = 0; i < Number(third ?? 5); ++i) times.push((await firstFrame(server, { running })).toFixed(0));
      console.log(times.join(' '));
    } finally {
      await running.close();
    }
  } else if (what === 'cpu') {
    // Measured, as the game's pages are, once it is running: after two
    // seconds of frames, when the browser's own start-up work is done.
    const emptyLoop = async (browser) => {
      const page = await browser.newPage();
      await page.setContent('<script>window.twFrames = 0; function frame() { ++window.twFrames; ' +
        'requestAnimationFrame(frame); } requestAnimationFrame(frame);</script>');
      await page.waitForFunction(() => window.twFrames >= 120, { timeout: 60000 });
      return page;
    };
    const s = Number(third ?? 10);
    const empty = await browserCpu(emptyLoop, s);
    const title = await browserCpu((browser) => openGame(browser, server.url), s);
    const play = await browserCpu((browser) => gameInPlay(browser, server.url), s);
    const still = await browserCpu((browser) => stillPicture(browser, server.url), s);
    console.log(`${empty.used.toFixed(2)} ${title.used.toFixed(2)} ${play.used.toFixed(2)} ${still.used.toFixed(2)} ` +
      `${title.passes} ${play.passes} ${still.passes}`);
  } else {
    throw new Error('usage: node bench/web_figures.mjs first-frame SITE [PROFILE] | first-frame-running SITE RUNS | cpu SITE [SECONDS]');
  }
} finally {
  await server.close();
}
