# shellcheck shell=bash
# The fresh-machine stage (sourced by scripts/stages.sh).
#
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
