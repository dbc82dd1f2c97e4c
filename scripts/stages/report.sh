# shellcheck shell=bash
# The test stages' report: what a stage ran, read from its reports, and one
# line per stage in the summary table that ends the run. Sourced by
# scripts/stages.sh, which every stage's runner and hooks go through.
#
# A stage's line: name, result (ok, FAILED or skipped), suites and test
# cases passed / run, seconds. CI and the README read the table as it is
# printed here.

summary=()  # one line per stage: name, status, suites, cases, seconds
skipped_stages=()
failed=0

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

# record_counts NAME STATUS START SUITES SUITES_PASSED CASES CASES_PASSED
# SKIPPED: records a stage from what it counted (START is its starting time
# in seconds). It fails when no suite ran or anything that ran failed,
# whatever STATUS said; skipped cases are shown beside the cases.
record_counts() {
  local name=$1 status=$2 start=$3 suites=$4 suites_ok=$5 cases=$6 cases_ok=$7 skipped=$8
  [ "$suites" -gt 0 ] && [ "$suites_ok" -eq "$suites" ] && [ "$cases_ok" -eq "$cases" ] || status=FAILED
  local cases_text="$cases_ok/$cases"
  [ "$skipped" -gt 0 ] && cases_text="$cases_text +$skipped SKIPPED"
  record "$name" "$status" "$suites_ok/$suites" "$cases_text" $((SECONDS - start))
}

print_summary() {
  step "summary (suites and test cases passed / run)"
  printf '%-14s %-7s %-17s %-19s %7s\n' stage result suites cases time
  printf '%s\n' "${summary[@]}"
  [ ${#skipped_stages[@]} -gt 0 ] && printf 'skipped, not passed: %s\n' "${skipped_stages[*]}"
  printf 'total time %ss\n' "$SECONDS"
}
