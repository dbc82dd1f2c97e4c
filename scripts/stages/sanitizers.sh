# shellcheck shell=bash
# The sanitizers stage's hooks (sourced by scripts/stages.sh).
#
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
