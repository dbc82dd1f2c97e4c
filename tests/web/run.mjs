// Runs the browser tests (every *.test.mjs beside this file, one suite per
// file, one after the other: two cores, and each file runs its own
// Chromium), prints a line per case (a failing case's error under it, and
// the tests' own notes), then the stage's figures.
//
//   node tests/web/run.mjs [--result FILE] [--no-figures] [FILE.test.mjs...]
//
// Environment: TW_WEB_SITE (the page's folder, build-web-test/site by
// default), TW_TITLE_FRAMES_DIR (the desktop's title frames), TW_CHROMIUM.
// With --result, FILE gets one line "suites_run suites_passed cases_run
// cases_passed cases_skipped" (scripts/stages.sh records it). A suite
// passes when every case in it ran and passed; a suite that reported no
// case counts as one failed case. Exits non-zero unless all passed.
import fs from 'node:fs';
import path from 'node:path';
import { run } from 'node:test';
import { fileURLToPath } from 'node:url';
import util from 'node:util';

import { printFigures } from './support/figures.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at < 0 ? undefined : args.splice(at, 2)[1];
};
const resultFile = option('--result');
const figures = !args.includes('--no-figures');
const named = args.filter((arg) => !arg.startsWith('--'));
const files = (named.length ? named.map((file) => path.resolve(file))
  : fs.readdirSync(here).filter((name) => name.endsWith('.test.mjs')).sort().map((name) => path.join(here, name)));

// Per file: cases passed, failed, skipped.
const suites = new Map(files.map((file) => [file, { passed: 0, failed: 0, skipped: 0 }]));
function count(event, outcome) {
  const { file, details, skip, todo } = event;
  if (details?.type === 'suite') return;
  // A file that could not load is reported as a failure named after it.
  const suite = suites.get(file) ?? suites.get(path.resolve(event.name ?? ''));
  if (!suite) return;
  if (skip || todo) suite.skipped += 1;
  else suite[outcome] += 1;
}

// The readable report, written as the events come.
function report({ type, data }) {
  const out = (text) => process.stdout.write(text);
  if (type === 'test:pass' || type === 'test:fail') {
    if (data.details?.type === 'suite') return;
    const mark = type === 'test:fail' ? '✖' : data.skip || data.todo ? '-' : '✔';
    out(`${mark} ${data.name} (${Math.round(data.details?.duration_ms ?? 0)} ms)\n`);
    if (type === 'test:fail') out(`  ${util.inspect(data.details?.error, { depth: 4 }).replace(/\n/g, '\n  ')}\n`);
  } else if (type === 'test:diagnostic') {
    out(`ℹ ${data.message}\n`);
  } else if (type === 'test:stdout' || type === 'test:stderr') {
    out(data.message);
  }
}

const stream = run({ files, concurrency: 1, timeout: 15 * 60 * 1000 });
for await (const event of stream) {
  if (event.type === 'test:pass') count(event.data, 'passed');
  if (event.type === 'test:fail') count(event.data, 'failed');
  report(event);
}

let suitesPassed = 0, cases = 0, casesPassed = 0, skipped = 0;
for (const [file, suite] of suites) {
  const ran = suite.passed + suite.failed;
  if (ran === 0 && suite.skipped === 0) {
    console.log(`${path.basename(file)}: no case ran`);
    cases += 1;
    continue;
  }
  cases += ran;
  casesPassed += suite.passed;
  skipped += suite.skipped;
  if (suite.failed === 0 && suite.passed > 0) suitesPassed += 1;
}
const allPassed = suitesPassed === suites.size && casesPassed === cases;
console.log(`\nbrowser tests: suites ${suitesPassed}/${suites.size} cases ${casesPassed}/${cases}` +
  (skipped ? ` (+${skipped} skipped)` : ''));
if (resultFile) fs.writeFileSync(resultFile, `${suites.size} ${suitesPassed} ${cases} ${casesPassed} ${skipped}\n`);

if (figures) {
  try {
    await printFigures();
  } catch (error) {
    // Figures are reported, not tested: a figure that cannot be taken says
    // why and fails nothing.
    console.log(`figures: could not be taken: ${error.message}`);
  }
}
process.exit(allPassed ? 0 : 1);
