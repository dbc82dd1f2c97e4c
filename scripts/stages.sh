# Test stages: one way to configure, build, run and count a stage, shared by
# scripts/test.sh (every stage), scripts/sanitize-all.sh and
# scripts/test-i386.sh (one stage each). Sourced from the project root, not
# run.
#
#   run_stage NAME DIR "TARGETS" [CMAKE_OPTIONS...] -- [CTEST_ARGS...]
#
# configures DIR with the forced options below and then the given ones,
# builds TARGETS ("all", or targets such as tw_tests_<label>, which builds
# the suites of one label), runs ctest there and records the stage's line
# for print_summary. Hooks, set for one call as VAR=value run_stage ...:
#   STAGE_BUILD   a function NAME DIR "TARGETS" OPTIONS... that builds
#                 instead of build_tree (fuzz-replay builds with its own
#                 script);
#   STAGE_BEFORE  a function DIR run after the build, before ctest; it may
#                 add to the array stage_ctest_args (i386 leaves out the
#                 real-time suites under an emulator);
#   STAGE_ENV     words "NAME=value ..." put in ctest's environment;
#   STAGE_AFTER   a function DIR run after ctest; when it fails, so does the
#                 stage (the sanitizer reports, the 32-bit build's pictures).
# Counts always come from ctest's JUnit report and the GoogleTest programs'
# XML reports, so every stage, a failed one included, shows what ran.

# Every configure states these, so a folder's cache never decides them.
forced_options=(-DTW_TESTS=ON -DTW_BENCH=OFF -DTW_RUNTIME_ONLY=OFF -DTW_GC_CHECK=OFF
  -DTW_GC_STRESS=OFF -DTW_SANITIZE=OFF -DTW_ASSERTS=OFF)

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
summary=()  # one line per stage: name, status, suites, cases, seconds
skipped_stages=()
failed=0

step() { printf '\n==== %s\n' "$*"; }

# build_tree DIR "TARGETS" CMAKE_OPTIONS...: configures DIR with the forced
# options, then the given ones, and builds the targets.
build_tree() {
  local dir=$1 targets=$2; shift 2
  mkdir -p "$dir"
  cmake -S . -B "$dir" "${forced_options[@]}" "$@" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; return 1; }
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$jobs" --target $targets
}

# count_cases JUNIT XML_DIR: prints "suites_run suites_passed cases_run
# cases_passed cases_skipped". Suites come from ctest's JUnit report; cases
# from each GoogleTest program's XML report (named after the test), and a
# test that wrote none counts as one case that passed or failed with it.
count_cases() {
  local junit=$1 xml=$2
  awk -v xml="$xml" '
    function attr(line, key,   m) {
      if (match(line, key "=\"[^\"]*\"")) return substr(line, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
      return ""
    }
    # Reads one GoogleTest report; sets g_run, g_passed, g_skipped.
    function gtest(file,   line, open, failing, skipped) {
      g_run = g_passed = g_skipped = 0; open = 0
      while ((getline line < file) > 0) {
        if (line ~ /<testcase /) {
          if (open) close_case(failing, skipped)
          open = 1; failing = 0
          skipped = attr(line, "status") == "notrun" || attr(line, "result") == "skipped" ||
                    attr(line, "result") == "suppressed"
          if (line ~ /\/>[ \t]*$/) { close_case(failing, skipped); open = 0 }
        } else if (open && line ~ /<failure/) {
          failing = 1
        } else if (open && line ~ /<\/testcase>/) {
          close_case(failing, skipped); open = 0
        }
      }
      if (open) close_case(failing, skipped)
      close(file)
      return g_run + g_skipped > 0
    }
    function close_case(failing, skipped) {
      if (skipped) { g_skipped++; return }
      g_run++
      if (!failing) g_passed++
    }
    /<testcase / {
      status = attr($0, "status")
      if (status == "disabled") next
      suites++
      ok = status == "run"
      # ctest marks a failing test with a <failure> child; look ahead for it.
      name = attr($0, "name")
      pending[name] = ok
      order[suites] = name
    }
    /<failure/ && name != "" { pending[name] = 0 }
    END {
      for (i = 1; i <= suites; i++) {
        n = order[i]; ok = pending[n]
        passed_suites += ok
        if (gtest(xml "/" n ".xml")) {
          cases += g_run; passed_cases += g_passed; skipped += g_skipped
        } else {
          cases++; passed_cases += ok
        }
      }
      printf "%d %d %d %d %d\n", suites, passed_suites, cases, passed_cases, skipped
    }' "$junit"
}

# record NAME STATUS SUITES CASES SECONDS: STATUS ok, FAILED or skipped (the
# stage could not run here: never counted as passed, listed under the
# summary; whether that fails the run is the stage's own call).
record() {
  summary+=("$(printf '%-14s %-7s %-17s %-19s %6ss' "$1" "$2" "$3" "$4" "$5")")
  case "$2" in
    ok) ;;
    skipped) skipped_stages+=("$1") ;;
    *) failed=1 ;;
  esac
}

# test_tree NAME DIR START CTEST_ARGS...: runs ctest in DIR with counting on
# (and STAGE_ENV in its environment), runs STAGE_AFTER, then records the
# stage (START is its starting time in seconds).
test_tree() {
  local name=$1 dir=$2 start=$3; shift 3
  local report
  report="$(cd "$dir" && pwd)/test-report"
  rm -rf "$report"
  mkdir -p "$report/gtest"
  local status=ok
  # shellcheck disable=SC2086
  env ${STAGE_ENV:-} GTEST_OUTPUT="xml:$report/gtest/" ctest --test-dir "$dir" --no-tests=error \
    -j"$jobs" --output-junit "$report/ctest.xml" "$@" || status=FAILED
  if [ -n "${STAGE_AFTER:-}" ] && ! "$STAGE_AFTER" "$dir"; then
    echo "$name: the check after the suites failed"
    status=FAILED
  fi
  local counts=(0 0 0 0 0)
  [ -f "$report/ctest.xml" ] && read -r -a counts < <(count_cases "$report/ctest.xml" "$report/gtest")
  local suites=${counts[0]} suites_ok=${counts[1]} cases=${counts[2]} cases_ok=${counts[3]} skipped=${counts[4]}
  [ "$suites" -gt 0 ] && [ "$suites_ok" -eq "$suites" ] && [ "$cases_ok" -eq "$cases" ] || status=FAILED
  local cases_text="$cases_ok/$cases"
  [ "$skipped" -gt 0 ] && cases_text="$cases_text +$skipped SKIPPED"
  record "$name" "$status" "$suites_ok/$suites" "$cases_text" $((SECONDS - start))
}

# run_stage NAME DIR "TARGETS" [CMAKE_OPTIONS...] -- [CTEST_ARGS...]
run_stage() {
  local name=$1 dir=$2 targets=$3; shift 3
  local options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  local start=$SECONDS
  step "$name"
  if ! "${STAGE_BUILD:-build_tree}" "$dir" "$targets" "${options[@]}"; then
    record "$name" FAILED "build failed" "none ran" $((SECONDS - start))
    return
  fi
  stage_ctest_args=()
  if [ -n "${STAGE_BEFORE:-}" ] && ! "$STAGE_BEFORE" "$dir"; then
    record "$name" FAILED "set-up failed" "none ran" $((SECONDS - start))
    return
  fi
  test_tree "$name" "$dir" "$start" "$@" "${stage_ctest_args[@]}"
}

print_summary() {
  step "summary (suites and test cases passed / run)"
  printf '%-14s %-7s %-17s %-19s %7s\n' stage result suites cases time
  printf '%s\n' "${summary[@]}"
  [ ${#skipped_stages[@]} -gt 0 ] && printf 'skipped, not passed: %s\n' "${skipped_stages[*]}"
  printf 'total time %ss\n' "$SECONDS"
}

# ---- The fresh-machine stage ----------------------------------------------------
# The README's play command on a bare Debian, and its portable archive on
# another (scripts/fresh-machine.sh): suites are the machines that ran, cases
# the checks on them. It needs root; run by anyone else it is skipped and
# the run goes on without failing. As root (as CI runs) it must run: a skip
# there (no debootstrap, no Debian mirror in the apt sources) fails the run.

# fresh_machine_stage DIR
fresh_machine_stage() {
  local dir=$1 start=$SECONDS
  step fresh-machine
  rm -f "$dir/result"
  scripts/fresh-machine.sh "$dir"
  local status=$? result=(FAILED 0 0 0 0)
  [ -f "$dir/result" ] && read -r -a result <"$dir/result"
  local suites="${result[1]}/${result[2]}" cases="${result[3]}/${result[4]}"
  if [ "$status" -eq 3 ]; then
    record fresh-machine skipped "none ran" "none ran" $((SECONDS - start))
    if [ "$(id -u)" -eq 0 ]; then
      echo "fresh-machine: skipped although run as root: the run fails"
      failed=1
    fi
  elif [ "$status" -eq 0 ] && [ "${result[0]}" = ok ]; then
    record fresh-machine ok "$suites" "$cases" $((SECONDS - start))
  else
    record fresh-machine FAILED "$suites" "$cases" $((SECONDS - start))
  fi
}

# ---- The sanitizer stage's hooks ---------------------------------------------
# Every report of AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer goes to a file in DIR/sanitizer-reports, wherever it comes
# from (a test, a child run, the program the end-to-end suites start, the
# asset generator the build runs); any such file fails the stage. The only
# leaks let through are those inside Mesa, OpenAL and the X libraries listed,
# each with its reason, in tests/sanitizer/lsan.supp.

# sanitizer_env DIR: exports the sanitizers' options for DIR's build and its
# suites, and sets sanitizer_ctest_env, the words of the suites' STAGE_ENV.
sanitizer_env() {
  local reports
  reports="$(mkdir -p "$1" && cd "$1" && pwd)/sanitizer-reports"
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan:\
detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
  # The program ends by terminating GLFW, which closes its X display, and
  # Mesa then unloads its software GL driver. Blocks the driver still points
  # to from its own static data look leaked once that data is unmapped, and
  # no frame of theirs can be named (the code is gone), so no suppression can
  # match them. Loaded into every test process from the start, the driver
  # stays mapped to the end: that memory stays reachable, and a real leak
  # inside the driver would name swrast_dri.so, which lsan.supp can then
  # match. (GCC's ASan runtime wants to be the first library loaded; the
  # driver has no symbol it intercepts, so that check is switched off.)
  local driver
  driver=/usr/lib/$(gcc -print-multiarch 2>/dev/null || true)/dri/swrast_dri.so
  sanitizer_ctest_env=""
  if [ -f "$driver" ]; then
    sanitizer_ctest_env="LD_PRELOAD=$driver ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0"
  fi
}

# sanitizer_build DIR "TARGETS" OPTIONS...: starts with no reports.
sanitizer_build() {
  rm -rf "$1/sanitizer-reports"
  mkdir -p "$1/sanitizer-reports"
  build_tree "$@"
}

# sanitizer_reports DIR: fails, showing them, when any report was written.
sanitizer_reports() {
  local found
  found=$(find "$1/sanitizer-reports" -type f | sort)
  [ -z "$found" ] && return 0
  printf '\n==== sanitizer reports: %d\n' "$(echo "$found" | wc -l)"
  for f in $found; do
    printf -- '---- %s\n' "$f"
    head -80 "$f"
  done
  return 1
}

# sanitizer_stage DIR: everything under ASan and UBSan, every contract
# (TW_ASSERT) checked; the compiler from CC and CXX.
sanitizer_stage() {
  sanitizer_env "$1"
  STAGE_BUILD=sanitizer_build STAGE_ENV="$sanitizer_ctest_env" STAGE_AFTER=sanitizer_reports \
    run_stage sanitizers "$1" all -DTW_SANITIZE=ON -DTW_ASSERTS=ON -- --timeout 900
}

# ---- The 32-bit stage's hooks -------------------------------------------------
# The whole program and every suite for 32-bit x86 (cmake/i386-linux-gnu.cmake,
# Debian's i386 packages): natively where this machine runs 32-bit programs;
# elsewhere through qemu-i386, without the end-to-end and install suites,
# which play the real game in real time beside it (an emulated game is too
# slow for that, and an emulated test cannot start a 32-bit program). Then
# the 32-bit build must make what the 64-bit build makes: the generated
# pictures and sounds byte for byte, and the title screen pixel for pixel
# over its first hundred updates (tests/game/title_frames_display_test).

i386_toolchain=cmake/i386-linux-gnu.cmake
i386_frames=""
i386_reference=""

# i386_build DIR "TARGETS" OPTIONS...: a folder first configured without the
# toolchain is configured afresh (a toolchain only counts at the first
# configure).
i386_build() {
  local dir=$1
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q "^CMAKE_TOOLCHAIN_FILE:.*/$i386_toolchain\$" "$dir/CMakeCache.txt"; then
    echo "$dir was configured without $i386_toolchain: configuring it afresh"
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  build_tree "$@" -DCMAKE_TOOLCHAIN_FILE="$PWD/$i386_toolchain"
}

# i386_before DIR: under an emulator, leaves out the real-time suites.
i386_before() {
  local emulator
  emulator=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$1/CMakeCache.txt")
  if [ -n "$emulator" ]; then
    echo "32-bit programs do not run natively here: every suite but e2e and install runs under $(basename "${emulator%%;*}")"
    stage_ctest_args=(-LE 'e2e|install')
  fi
}

# i386_compare DIR: the 32-bit assets and title frames against the 64-bit
# build in i386_reference (built here for just what the comparison needs).
i386_compare() {
  local dir=$1 ref=$i386_reference
  build_tree "$ref" "tw_assets game_title_frames_display_test" || return 1
  TW_TITLE_FRAMES_DIR="$i386_frames/64" ctest --test-dir "$ref" --no-tests=error \
    -R '^game_title_frames_display_test$' || return 1
  local differ=0 assets=0 shots=0 file shot pixels
  for file in "$dir"/data/*.png "$dir"/data/*.wav; do
    assets=$((assets + 1))
    cmp "$file" "$ref/data/$(basename "$file")" || differ=1
  done
  for shot in "$i386_frames"/64/*.png; do
    shots=$((shots + 1))
    pixels=$(compare -metric AE "$shot" "$i386_frames/32/$(basename "$shot")" null: 2>&1) || true
    if [ "$pixels" != 0 ]; then
      echo "title frame $(basename "$shot"): $pixels pixels differ between the 64-bit and 32-bit builds"
      differ=1
    fi
  done
  if [ "$differ" -ne 0 ] || [ "$shots" -eq 0 ] || [ "$assets" -eq 0 ]; then
    echo "i386: the 32-bit build does not make what the 64-bit build makes"
    return 1
  fi
  echo "i386: $assets assets and $shots title frames identical to the 64-bit build's"
}

# i386_stage DIR REFERENCE_DIR
i386_stage() {
  i386_reference=$2
  i386_frames=$(mktemp -d /tmp/tw-i386-frames.XXXXXX)
  mkdir "$i386_frames/32" "$i386_frames/64"
  STAGE_BUILD=i386_build STAGE_BEFORE=i386_before STAGE_ENV="TW_TITLE_FRAMES_DIR=$i386_frames/32" \
    STAGE_AFTER=i386_compare run_stage i386 "$1" all -- --timeout 900
  rm -rf "$i386_frames"
}

# ---- The web stage ------------------------------------------------------------
# The page for web browsers, built for its tests (scripts/build-web.sh
# --testing: a readable drawing buffer, the host's step mode and the tests'
# probe), driven in headless Chromium and in Firefox ESR by the browser tests (tests/web/, with
# puppeteer-core as tests/web/package-lock.json pins it); the title frames
# they compare with are the desktop build's, made here in the reference
# folder. Its suites are the browser test files, its cases their tests (as
# tests/web/run.mjs counts them); when scripts/web-suites.sh exists (the
# runtime's suites compiled to wasm, run under Node), its suites and cases,
# from its last line "suites X/Y cases A/B", are added.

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
  if [ -f scripts/web-suites.sh ]; then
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
  fi
  [ "$suites" -gt 0 ] && [ "$suites_ok" -eq "$suites" ] && [ "$cases_ok" -eq "$cases" ] || status=FAILED
  local cases_text="$cases_ok/$cases"
  [ "$skipped" -gt 0 ] && cases_text="$cases_text +$skipped SKIPPED"
  record web "$status" "$suites_ok/$suites" "$cases_text" $((SECONDS - start))
}
