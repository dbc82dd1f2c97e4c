// The picture enlarged in the browser: where the page's area holds the
// picture twice over, the canvas holds the game's frame with each pixel
// made 2 x 2 (the renderer's enlarged-picture pass: the frame drawn one to
// one, copied into a texture and drawn back with nearest sampling). The
// frame is the title's first, which the desktop build drew at scale 1
// (TW_TITLE_FRAMES_DIR/title-000.png, as for the title frames' test).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';

import { serve, withBrowser, openGame, readCanvas, probe, waitFor, viewport, pictureWidth, pictureHeight, siteDir } from './support/page.mjs';

// The one pixel this browser's WebGL lights and the desktop's GL does not
// (the closing pixel of a line; title_frames.test.mjs shows why).
const lineEnd = { x: 212, y: 424 };

let server;
before(async () => { server = await serve(siteDir); });
after(async () => { await server?.close(); });

test('at scale 2 the canvas is the desktop\'s first title frame with every pixel 2 x 2', { timeout: 120000 }, () => withBrowser(async (browser) => {
  const framesDir = process.env.TW_TITLE_FRAMES_DIR;
  assert.ok(framesDir, 'TW_TITLE_FRAMES_DIR must name the desktop title frames (scripts/test.sh web writes them)');
  const desktop = execFileSync('convert', [path.join(framesDir, 'title-000.png'), '-depth', '8', 'rgba:-'], { maxBuffer: 1 << 24 });
  const page = await openGame(browser, server.url, { step: true });
  // Room for scale 2 and not for 3: the picture takes the largest whole
  // scale that fits the whole viewport.
  await page.setViewport({ ...viewport, width: pictureWidth * 2 + 40, height: pictureHeight * 2 + 40 });
  await waitFor('the canvas at scale 2', async () => (await probe(page)).pictureScale === 2);
  await page.evaluate(() => Module._tw_step_render());
  const large = await readCanvas(page);
  assert.deepEqual([large.width, large.height], [pictureWidth * 2, pictureHeight * 2]);
  const differing = [];
  for (let y = 0; y < large.height; ++y) {
    for (let x = 0; x < large.width; ++x) {
      const px = x >> 1, py = y >> 1;
      if (px === lineEnd.x && py === lineEnd.y) continue;
      const at = (y * large.width + x) * 4, from = (py * pictureWidth + px) * 4;
      if (!large.rgba.subarray(at, at + 3).equals(desktop.subarray(from, from + 3))) differing.push(`(${x}, ${y})`);
    }
  }
  assert.deepEqual(differing.slice(0, 20), [], `${differing.length} pixels differ`);
}));
