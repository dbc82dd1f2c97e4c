# shellcheck shell=bash
# The web stage (sourced by scripts/stages.sh).
#
# The page for web browsers, built for its tests (scripts/build-web.sh
# --testing: a readable drawing buffer, the host's step mode and the tests'
# probe), driven in headless Chromium and in Firefox ESR by the browser tests (tests/web/, with
# puppeteer-core as tests/web/package-lock.json pins it); the title frames
# they compare with are the desktop build's, made here in the reference
# folder. Its suites are the browser test files, its cases their tests (as
# tests/web/run.mjs counts them), and then those of scripts/web-suites.sh
# (the runtime's suites compiled to wasm, run under Node), from its last
# line "suites X/Y cases A/B".

# web_suites_counts LOG: prints "suites_run suites_passed cases_run
# cases_passed cases_skipped" from web-suites.sh's last line ("suites X/Y
# cases A/B", then perhaps "skipped N"), or fails.
web_suites_counts() {
  tail -n 1 "$1" | sed -n -e 's|^.*suites \([0-9]*\)/\([0-9]*\) cases \([0-9]*\)/\([0-9]*\)[[:space:]]*$|\2 \1 \4 \3 0|p' \
    -e 's|^.*suites \([0-9]*\)/\([0-9]*\) cases \([0-9]*\)/\([0-9]*\) skipped \([0-9]*\)[[:space:]]*$|\2 \1 \4 \3 \5|p' | grep .
}

# web_stage DIR REFERENCE_DIR
web_stage() {
  local dir=$1 ref=$2 start=$SECONDS
  step web
  if ! scripts/build-web.sh --testing "$dir"; then
    record web FAILED "build failed" "none ran" $((SECONDS - start))
    return
  fi
  local frames
  frames=$(mktemp -d /tmp/tw-web-frames.XXXXXX)
  if ! (cd tests/web && npm ci --prefer-offline --no-audit --no-fund) ||
     ! build_tree "$ref" "tumblewick tw_assets game_title_frames_display_test" ||
     ! TW_TITLE_FRAMES_DIR="$frames" ctest --test-dir "$ref" --no-tests=error \
         -R '^game_title_frames_display_test$'; then
    rm -rf "$frames"
    record web FAILED "set-up failed" "none ran" $((SECONDS - start))
    return
  fi
  local status=ok counts_file="$PWD/$dir/browser-tests.counts"
  rm -f "$counts_file"
  # Firefox draws WebGL only in a window: the suites get an X display.
  TW_WEB_SITE="$PWD/$dir/site" TW_TITLE_FRAMES_DIR="$frames" \
    scripts/with-xvfb.sh node tests/web/run.mjs --result "$counts_file" ||
    status=FAILED
  rm -rf "$frames"
  # Figures, never a failure: each engine's first frame beside the desktop
  # program's, and its CPU beside an empty animation page's.
  local engine
  for engine in chromium firefox; do
    step "web: $engine's first frame and CPU beside the desktop's (bench/run_web_bench.sh)"
    TW_BROWSER=$engine scripts/with-xvfb.sh bench/run_web_bench.sh "$ref" "$dir/site" 3 5 ||
      echo "web: $engine's figures could not be taken"
  done
  local counts=(0 0 0 0 0)
  [ -f "$counts_file" ] && read -r -a counts <"$counts_file"
  local suites=${counts[0]} suites_ok=${counts[1]} cases=${counts[2]} cases_ok=${counts[3]} skipped=${counts[4]}
  step "web: the runtime's suites under Node (scripts/web-suites.sh)"
  local log="$PWD/$dir/web-suites.log" more=()
  bash scripts/web-suites.sh 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=FAILED
  if read -r -a more < <(web_suites_counts "$log"); then
    suites=$((suites + more[0])) suites_ok=$((suites_ok + more[1]))
    cases=$((cases + more[2])) cases_ok=$((cases_ok + more[3])) skipped=$((skipped + more[4]))
  else
    echo "web: scripts/web-suites.sh did not end with its counts"
    status=FAILED
  fi
  record_counts web "$status" "$start" "$suites" "$suites_ok" "$cases" "$cases_ok" "$skipped"
}
