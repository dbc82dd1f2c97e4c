// Runs the browser tests (every *.test.mjs beside this file, one suite per
// file, one after the other: two cores, and each file runs its own
// browser) in each engine in turn, Chromium then Firefox ESR, prints a line
// per case (a failing case's error under it, and the tests' own notes),
// then the stage's figures. A suite whose opening comment has a line
// "// Chromium only: WHY" runs in Chromium alone, and the run says so;
// cases that need Chromium's protocol skip themselves elsewhere
// (support/page.mjs's chromiumOnly).
//
//   node tests/web/run.mjs [--result FILE] [--no-figures] [--engines LIST] [FILE.test.mjs...]
//
// Environment: TW_WEB_SITE (the page's folder, build-web-test/site by
// default), TW_TITLE_FRAMES_DIR (the desktop's title frames), TW_CHROMIUM,
// TW_FIREFOX (the browsers' programs). Firefox needs an X display (run it
// under scripts/with-xvfb.sh). --engines: a comma list of engines to run
// (chromium,firefox by default). With --result, FILE gets one line
// "suites_run suites_passed cases_run cases_passed cases_skipped" over
// every engine (scripts/stages/web.sh records it). A suite (a file in one
// engine) passes when every case in it ran or skipped and none failed, and
// at least one ran; a suite that reported no case counts as one failed
// case. Exits non-zero unless all passed.
import fs from 'node:fs';
import path from 'node:path';
import { run } from 'node:test';
import { fileURLToPath } from 'node:url';
import util from 'node:util';

import { printFigures } from './support/figures.mjs';
import { engines as allEngines } from './support/page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at < 0 ? undefined : args.splice(at, 2)[1];
};
const resultFile = option('--result');
const engines = (option('--engines') ?? allEngines.join(',')).split(',');
const figures = !args.includes('--no-figures');
const named = args.filter((arg) => !arg.startsWith('--'));
const files = (named.length ? named.map((file) => path.resolve(file))
  : fs.readdirSync(here).filter((name) => name.endsWith('.test.mjs')).sort().map((name) => path.join(here, name)));

// The reason a suite gives for running in Chromium alone, or null.
const chromiumOnlyReason = (file) => /^\/\/ Chromium only: (.*)$/m.exec(fs.readFileSync(file, 'utf8'))?.[1] ?? null;

// The readable report, written as the events come.
function report({ type, data }) {
  const out = (text) => process.stdout.write(text);
  if (type === 'test:pass' || type === 'test:fail') {
    if (data.details?.type === 'suite') return;
    const mark = type === 'test:fail' ? '✖' : data.skip || data.todo ? '-' : '✔';
    const why = typeof data.skip === 'string' ? ` # ${data.skip}` : '';
    out(`${mark} ${data.name} (${Math.round(data.details?.duration_ms ?? 0)} ms)${why}\n`);
    if (type === 'test:fail') out(`  ${util.inspect(data.details?.error, { depth: 4 }).replace(/\n/g, '\n  ')}\n`);
  } else if (type === 'test:diagnostic') {
    out(`ℹ ${data.message}\n`);
  } else if (type === 'test:stdout' || type === 'test:stderr') {
    out(data.message);
  }
}

// Runs the files in one engine; returns per file its cases passed, failed
// and skipped.
async function runIn(engine, engineFiles) {
  const suites = new Map(engineFiles.map((file) => [file, { passed: 0, failed: 0, skipped: 0 }]));
  const count = (event, outcome) => {
    const { file, details, skip, todo } = event;
    if (details?.type === 'suite') return;
    // A file that could not load is reported as a failure named after it.
    const suite = suites.get(file) ?? suites.get(path.resolve(event.name ?? ''));
    if (!suite) return;
    if (skip || todo) suite.skipped += 1;
    else suite[outcome] += 1;
  };
  // The suites' processes take the engine from the environment they start with.
  process.env.TW_BROWSER = engine;
  const stream = run({ files: engineFiles, concurrency: 1, timeout: 15 * 60 * 1000 });
  for await (const event of stream) {
    if (event.type === 'test:pass') count(event.data, 'passed');
    if (event.type === 'test:fail') count(event.data, 'failed');
    report(event);
  }
  return suites;
}

const totals = { suites: 0, suitesPassed: 0, cases: 0, casesPassed: 0, skipped: 0 };
const lines = [];
for (const engine of engines) {
  const engineFiles = [];
  for (const file of files) {
    const why = engine === 'chromium' ? null : chromiumOnlyReason(file);
    if (why) console.log(`${engine}: ${path.basename(file)} left out (Chromium only: ${why})`);
    else engineFiles.push(file);
  }
  console.log(`\n==== browser tests in ${engine}`);
  const suites = await runIn(engine, engineFiles);
  let suitesPassed = 0, cases = 0, casesPassed = 0, skipped = 0;
  for (const [file, suite] of suites) {
    const ran = suite.passed + suite.failed;
    if (ran === 0) {
      console.log(`${engine}: ${path.basename(file)}: no case ran`);
      cases += 1;
      continue;
    }
    cases += ran;
    casesPassed += suite.passed;
    skipped += suite.skipped;
    if (suite.failed === 0) suitesPassed += 1;
  }
  lines.push(`${engine.padEnd(9)} suites ${suitesPassed}/${suites.size} cases ${casesPassed}/${cases}` +
    (skipped ? ` (+${skipped} skipped)` : ''));
  totals.suites += suites.size;
  totals.suitesPassed += suitesPassed;
  totals.cases += cases;
  totals.casesPassed += casesPassed;
  totals.skipped += skipped;
}
const allPassed = totals.suitesPassed === totals.suites && totals.casesPassed === totals.cases && totals.suites > 0;
console.log(`\nbrowser tests:\n${lines.map((line) => `  ${line}`).join('\n')}`);
if (resultFile) {
  fs.writeFileSync(resultFile,
    `${totals.suites} ${totals.suitesPassed} ${totals.cases} ${totals.casesPassed} ${totals.skipped}\n`);
}

if (figures) {
  try {
    await printFigures(engines);
  } catch (error) {
    // Figures are reported, not tested: a figure that cannot be taken says
    // why and fails nothing.
    console.log(`figures: could not be taken: ${error.message}`);
  }
}
process.exit(allPassed ? 0 : 1);
