// The title screen in the browser against the desktop build, pixel for
// pixel: the page in step mode runs the same hundred passes as the desktop's
// tests/game/title_frames_display_test.cpp (a render and a read every fifth
// pass, then one pass of the frame loop), and each of the 21 frames read
// from the canvas must equal that test's PNG (TW_TITLE_FRAMES_DIR, written
// by the stage beforehand as title-000.png ... title-100.png).
//
// The desktop frames are RGB (the window has no alpha to compare), so red,
// green and blue are compared; the page's alpha is checked apart, since a
// pixel that is not opaque shows the page behind it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { serve, launch, openGame, passes, readCanvas, probe, pictureWidth, pictureHeight, siteDir } from './support/page.mjs';

const Passes = 100;
const SampleEvery = 5;
const framesDir = process.env.TW_TITLE_FRAMES_DIR;

let server, browser, page;
before(async () => {
  server = await serve(siteDir);
  browser = await launch();
  page = await openGame(browser, server.url, { step: true });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The desktop frame as RGBA rows from the top (ImageMagick's convert).
function desktopFrame(name) {
  const file = path.join(framesDir, name);
  assert.ok(fs.existsSync(file), `the desktop frame ${file} is missing`);
  return execFileSync('convert', [file, '-depth', '8', 'rgba:-'], { maxBuffer: 1 << 24 });
}

function frameName(pass) {
  return `title-${String(pass).padStart(3, '0')}.png`;
}

// Pixels known to differ, each with its reason and a check, run in the same
// browser, that shows the reason holds. A differing pixel is explained only
// when its place and both colours match an entry whose check passes.
const knownDifferences = [
  {
    x: 212, y: 424, web: [47, 208, 255], desktop: [0, 0, 0],
    reason: 'the grid\'s right-hand line runs down the centres of column 212 to the centre of ' +
      '(212, 424), where the bottom line (same colour) also ends; the desktop\'s GL (Mesa) leaves a ' +
      'line\'s closing pixel out (the diamond-exit rule), the browser\'s WebGL (ANGLE over ' +
      'SwiftShader) lights it, and no other line covers that pixel',
    // The same line drawn alone in a WebGL canvas of the picture's size,
    // through the game's projection: this browser lights (212, 424).
    shown: (page) => page.evaluate(() => {
      const canvas = document.createElement('canvas');
      canvas.width = 240;
      canvas.height = 480;
      const gl = canvas.getContext('webgl', { antialias: false, preserveDrawingBuffer: true });
      const shader = (type, source) => {
        const made = gl.createShader(type);
        gl.shaderSource(made, source);
        gl.compileShader(made);
        return made;
      };
      const program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER,
        'attribute vec2 p; void main() { gl_Position = vec4(p.x / 120.0 - 1.0, 1.0 - p.y / 240.0, 0.0, 1.0); }'));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        'precision mediump float; void main() { gl_FragColor = vec4(1.0); }'));
      gl.linkProgram(program);
      gl.useProgram(program);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([212.5, 8.5, 212.5, 424.5]), gl.STATIC_DRAW);
      gl.enableVertexAttribArray(0);
      gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
      gl.clearColor(0, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      gl.drawArrays(gl.LINES, 0, 2);
      const pixel = new Uint8Array(4);
      gl.readPixels(212, 479 - 424, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      return pixel[0] === 255;
    }),
  },
];

// Every pixel whose red, green or blue differs: { x, y, web, desktop }.
function differingPixels(web, desktop) {
  const found = [];
  for (let i = 0; i < web.length; i += 4) {
    if (web[i] === desktop[i] && web[i + 1] === desktop[i + 1] && web[i + 2] === desktop[i + 2]) continue;
    const pixel = i / 4;
    found.push({ x: pixel % pictureWidth, y: Math.floor(pixel / pictureWidth),
      web: [...web.subarray(i, i + 3)], desktop: [...desktop.subarray(i, i + 3)] });
  }
  return found;
}

function describe({ x, y, web, desktop }) {
  return `(${x}, ${y}) web ${web.join(',')} desktop ${desktop.join(',')}`;
}

test('the step-mode page keeps its runtime alive after main returns (no exit, no static destructors run)', async () => {
  // With EXIT_RUNTIME, a main that returns ends the runtime: atexit
  // functions and static destructors run, and every later pass would run
  // on a game whose statics are gone.
  const state = await page.evaluate(() => ({ aborted: ABORT, exited: typeof EXITSTATUS !== 'undefined' }));
  assert.deepEqual(state, { aborted: false, exited: false });
});

test('the 21 sampled title frames equal the desktop build\'s, pixel for pixel', { timeout: 300000 }, async (t) => {
  assert.ok(framesDir, 'TW_TITLE_FRAMES_DIR must name the desktop title frames (scripts/test.sh web writes them)');
  const start = await probe(page);
  assert.equal(start.pictureScale, 1, 'the game must draw at scale 1 for a pixel comparison');
  assert.ok(start.inTitle);
  const shown = new Map();
  for (const known of knownDifferences) shown.set(known, await known.shown(page));
  const unexplained = [];
  const explained = new Map();
  const seeThrough = [];
  let frames = 0;
  for (let pass = 0; pass <= Passes; ++pass) {
    if (pass % SampleEvery === 0) {
      await page.evaluate(() => Module._tw_step_render());
      const web = await readCanvas(page);
      assert.deepEqual([web.width, web.height], [pictureWidth, pictureHeight]);
      const desktop = desktopFrame(frameName(pass));
      assert.equal(desktop.length, web.rgba.length);
      for (const pixel of differingPixels(web.rgba, desktop)) {
        const known = knownDifferences.find((k) => k.x === pixel.x && k.y === pixel.y &&
          k.web.join() === pixel.web.join() && k.desktop.join() === pixel.desktop.join());
        if (known && shown.get(known)) {
          explained.set(known, [...(explained.get(known) ?? []), frameName(pass)]);
        } else {
          unexplained.push(`${frameName(pass)} ${describe(pixel)}`);
        }
      }
      let notOpaque = 0;
      for (let i = 3; i < web.rgba.length; i += 4) if (web.rgba[i] !== 255) ++notOpaque;
      if (notOpaque) seeThrough.push(`${frameName(pass)}: ${notOpaque} pixels not opaque`);
      ++frames;
    }
    await passes(page, 1);
  }
  assert.equal(frames, Passes / SampleEvery + 1);
  for (const [known, where] of explained)
    t.diagnostic(`explained: ${describe(known)} in ${where.length} frames: ${known.reason}`);
  // Listed whole (a frame that is off everywhere lists every pixel).
  assert.deepEqual(unexplained, [], `${unexplained.length} pixels differ with no shown reason:\n${unexplained.join('\n')}`);
  assert.deepEqual(seeThrough, [], seeThrough.join('\n'));
});
