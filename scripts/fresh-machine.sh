#!/usr/bin/env bash
# Plays the game on fresh Debian machines exactly as the README tells a new
# player to, so that nothing this machine happens to have installed counts:
#
#   player   a minimal Debian (debootstrap minbase, with git and
#            ca-certificates) gets the project's working tree and runs the
#            README's play command, ./scripts/play.sh, as root with no
#            display. Cases: play.sh's install (it reached the configure),
#            its build (build/tumblewick exists), the start (the game is
#            still running GAME_SECONDS after it started) and the portable
#            archive (`cd build && cpack`).
#   archive  a second minimal Debian installs only the packages that
#            README.md's portable-archive line names (read from the README on
#            every run), then xvfb and xauth for the display alone, and starts
#            the unpacked archive's launcher inside Xvfb. Cases: the install,
#            the program's libraries (ldd finds every one before the display
#            packages go in) and the start.
#
# The base system is made once with debootstrap and kept as DIR/base.tar; each
# machine is a fresh extraction of it. Every command inside a machine runs in
# a private mount namespace of its own (unshare), which mounts /proc, /dev and
# /sys for the chroot: those mounts exist only in that namespace and go with
# its last process, so they can never outlive this script, and a tree is
# removed only once no mount and no process is left inside it.
#
# Needs root, debootstrap and a Debian mirror in this machine's apt sources
# (the mirror is read from them at run time; the machine's sources are copied
# into each fresh machine).
#
# Usage: scripts/fresh-machine.sh [DIR]   (default build-fresh)
# Writes DIR/result, one line "STATUS SUITES_PASSED SUITES CASES_PASSED CASES"
# (STATUS ok, FAILED or skipped), and the logs DIR/player.log and
# DIR/archive.log. Exits 0 when everything passed, 1 when a check failed, 3
# when it could not run here (the reason is printed).
set -u
cd "$(dirname "$0")/.." || exit 1
project=$PWD
dir=${1:-build-fresh}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
release=bookworm      # the Debian release the README promises: Debian 12
game_seconds=10       # how long the game must keep running to count as started
play_limit=2400       # seconds for play.sh's install and build before giving up
base_tar=$dir/base.tar
result=$dir/result
machine_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
rm -f "$result"

suites=0 suites_ok=0 cases=0 cases_ok=0
machine_ok=1   # the current machine's cases have all passed so far
sessions=()    # session ids of the machine sessions this script started

say() { printf 'fresh-machine: %s\n' "$*"; }

finish() {  # finish STATUS EXIT_CODE
  echo "$1 $suites_ok $suites $cases_ok $cases" >"$result"
  exit "$2"
}

skip() {
  say "skipped: $*"
  echo "skipped 0 0 0 0" >"$result"
  exit 3
}

# ---- Checks and counts --------------------------------------------------------

begin_machine() { suites=$((suites + 1)); machine_ok=1; machine_start=$SECONDS; say "machine $1"; }
end_machine() {
  [ "$machine_ok" -eq 1 ] && suites_ok=$((suites_ok + 1))
  say "  machine done in $((SECONDS - machine_start))s"
}

# check NAME SUCCESS(0/1): counts one case that ran.
check() {
  cases=$((cases + 1))
  if [ "$2" -eq 0 ]; then
    cases_ok=$((cases_ok + 1))
    say "  ok      $1"
  else
    machine_ok=0
    say "  FAILED  $1"
  fi
}

# show_log FILE: the end of a failed command's output.
show_log() {
  printf -- '---- last lines of %s\n' "$1"
  tail -n 60 "$1"
  printf -- '----\n'
}

# ---- Processes and mounts -----------------------------------------------------

# session_members SID: the processes of session SID.
session_members() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    read -r -a fields <<<"${line##*) }"
    [ "${fields[3]:-}" = "$1" ] && { p=${stat#/proc/}; echo "${p%/stat}"; }
  done
}

# process_named SID NAME: the first process of session SID whose command is NAME.
process_named() {
  local pid comm
  for pid in $(session_members "$1"); do
    { read -r comm <"/proc/$pid/comm"; } 2>/dev/null || continue
    [ "$comm" = "$2" ] && { echo "$pid"; return; }
  done
}

# stop_session SID: ends every process of a session this script started.
stop_session() {
  local pids i
  pids=$(session_members "$1")
  [ -z "$pids" ] && return
  # shellcheck disable=SC2086
  kill -TERM $pids 2>/dev/null
  for ((i = 0; i < 10; i++)); do
    [ -z "$(session_members "$1")" ] && return
    sleep 0.5
  done
  pids=$(session_members "$1")
  # shellcheck disable=SC2086
  [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
  sleep 0.5
}

# shellcheck disable=SC2317  # called from the traps
stop_all() {
  local sid
  for sid in "${sessions[@]}"; do stop_session "$sid"; done
}

trap stop_all EXIT
trap 'stop_all; say "interrupted"; echo "FAILED $suites_ok $suites $cases_ok $cases" >"$result"; exit 1' INT TERM HUP

# mounts_under DIR: the mount points this namespace sees at or below DIR.
mounts_under() {
  local escaped=${1// /\\040}
  awk -v d="$escaped" '$5 == d || index($5, d "/") == 1 { print $5 }' /proc/self/mountinfo
}

# remove_tree DIR: removes a machine's tree, never through a mount.
remove_tree() {
  [ -e "$1" ] || return 0
  if [ -n "$(mounts_under "$1")" ]; then
    say "$1 still has mounts; not removing it:"
    mounts_under "$1"
    return 1
  fi
  rm -rf --one-file-system "$1"
}

# in_machine ROOT COMMAND: runs a bash command inside the machine at ROOT, as
# root, with the environment of a fresh login (no DISPLAY), in a session and a
# mount namespace of its own; in the background, setting machine_sid. At a
# lower priority: another build may share this machine's cores.
# shellcheck disable=SC2016  # the inner script expands its own arguments
in_machine() {
  local root=$1 command=$2
  setsid nice -n 10 unshare --mount --propagation private -- bash -c '
    root=$1; shift
    mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
      mount --rbind /sys "$root/sys" || { echo "cannot mount /proc, /dev, /sys"; exit 125; }
    exec chroot "$root" "$@"' machine "$root" \
    /usr/bin/env -i HOME=/root PATH="$machine_path" LANG=C.UTF-8 /bin/bash -c "$command" &
  machine_sid=$!
  sessions+=("$machine_sid")
}

# run_in_machine ROOT LOG COMMAND: runs COMMAND to its end; its status.
run_in_machine() {
  in_machine "$1" "$3" >>"$2" 2>&1 </dev/null
  wait "$machine_sid"
  local status=$?
  stop_session "$machine_sid"
  return $status
}

# ---- The base system ----------------------------------------------------------

# debian_mirror (scripts/debian-mirror.sh): the Debian archives this
# machine's apt sources use for the release, the first one first.
debian_mirror() { scripts/debian-mirror.sh "$release"; }

# make_base MIRROR: debootstraps the base system and keeps it as base.tar.
make_base() {
  local tmp=$dir/base-tree
  remove_tree "$tmp" || return 1
  say "making the base system ($release, minbase) from $1: about 2 minutes"
  if ! debootstrap --variant=minbase --include=git,ca-certificates "$release" "$tmp" "$1" \
      >"$dir/debootstrap.log" 2>&1; then
    # debootstrap mounts /proc and /sys in the tree while it works.
    local m
    for m in $(mounts_under "$tmp" | sort -r); do umount "$m"; done
    show_log "$dir/debootstrap.log"
    return 1
  fi
  tar --numeric-owner -C "$tmp" -cf "$base_tar.tmp" . && mv "$base_tar.tmp" "$base_tar" &&
    remove_tree "$tmp"
}

# new_machine ROOT: a fresh extraction of the base with this machine's apt
# sources and name resolution.
new_machine() {
  local root=$1 f
  remove_tree "$root" || return 1
  mkdir -p "$root"
  tar --numeric-owner -C "$root" -xpf "$base_tar" || return 1
  rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*
  [ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/"
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && cp "$f" "$root/etc/apt/sources.list.d/"
  done
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
}

# ---- The player's machine -----------------------------------------------------

# copy_working_tree DEST: the project as it is now: tracked files with their
# uncommitted changes, and new files not ignored by git.
copy_working_tree() {
  mkdir -p "$1"
  git -C "$project" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
      if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
    done | tar --null -T - -cf - | tar -C "$1" -xf -
}

# play_until_started ROOT LOG: runs ./scripts/play.sh inside the machine until
# the game has run game_seconds. Status 124 when the game was still running
# then (as `timeout` reports a command it had to stop), else play.sh's own.
play_until_started() {
  local root=$1 log=$2 started=0 game="" waited=0
  in_machine "$root" "cd /root/tumblewick && ./scripts/play.sh" >>"$log" 2>&1 </dev/null
  local sid=$machine_sid
  while kill -0 "$sid" 2>/dev/null; do
    if [ -z "$game" ]; then
      game=$(process_named "$sid" tumblewick)
      [ -n "$game" ] && { say "  the game started (process $game); letting it run ${game_seconds}s"; started=$SECONDS; }
    elif [ $((SECONDS - started)) -ge "$game_seconds" ]; then
      if kill -0 "$game" 2>/dev/null; then
        stop_session "$sid"
        wait "$sid" 2>/dev/null
        return 124
      fi
    fi
    waited=$((waited + 1))
    if [ -z "$game" ] && [ "$waited" -ge "$play_limit" ]; then
      echo "fresh-machine: play.sh did not start the game within ${play_limit}s" >>"$log"
      stop_session "$sid"
      wait "$sid" 2>/dev/null
      return 1
    fi
    sleep 1
  done
  wait "$sid"
  local status=$?
  stop_session "$sid"
  return $status
}

# player_machine ROOT: sets archive_file when the archive was made.
player_machine() {
  local root=$1 log=$dir/player.log tree=$1/root/tumblewick
  archive_file=""
  : >"$log"
  begin_machine "player: ./scripts/play.sh on a fresh $release (log: $log)"
  new_machine "$root" || { say "could not make the machine"; check "set up the machine" 1; end_machine; return; }
  copy_working_tree "$tree" || { check "copy the working tree" 1; end_machine; return; }
  local start=$SECONDS status
  play_until_started "$root" "$log"
  status=$?
  say "  play.sh: status $status after $((SECONDS - start))s (124: the game was still running after ${game_seconds}s)"
  [ "$status" -eq 124 ] || show_log "$log"
  # play.sh configures only after its install succeeded, and builds only
  # after a successful configure.
  [ -f "$tree/build/CMakeCache.txt" ]; check "install (scripts/install-deps.sh build)" $?
  if [ -f "$tree/build/CMakeCache.txt" ]; then
    [ -x "$tree/build/tumblewick" ]; check "build" $?
  fi
  if [ -x "$tree/build/tumblewick" ]; then
    [ "$status" -eq 124 ]; check "start: the game runs inside Xvfb" $?
    if run_in_machine "$root" "$log" "cd /root/tumblewick/build && cpack"; then
      local made=("$tree"/build/tumblewick-*-linux-*.tar.gz)
      if [ -f "${made[0]}" ] && [ ${#made[@]} -eq 1 ]; then
        archive_file=$dir/$(basename "${made[0]}")
        cp "${made[0]}" "$archive_file"
      fi
    fi
    [ -n "$archive_file" ]; check "portable archive (cd build && cpack)" $?
    [ -n "$archive_file" ] || show_log "$log"
  fi
  end_machine
  [ "$machine_ok" -eq 1 ] && remove_tree "$root"
}

# ---- The archive's machine ----------------------------------------------------

# readme_archive_packages: the packages README.md's portable-archive section
# tells another machine to install (its one `apt-get install` line).
readme_archive_packages() {
  awk '
    /portable archive/ { section = 1 }
    section && /^## |As a Debian package/ { exit }
    section && /^[ \t]+(sudo[ \t]+)?apt-get install / {
      sub(/^[ \t]+(sudo[ \t]+)?apt-get install[ \t]+/, ""); print; exit
    }' "$project/README.md"
}

# write_library_check FILE: a script for the archive's machine,
#   check-libraries PROGRAM SONAME...
# which passes when every library the program links (SONAME..., its NEEDED
# entries) is installed and comes from a package of the bare base
# (/root/base-packages) or one the README's line names
# (/root/readme-packages): the line must name what the program links, not
# leave it to whatever another package happens to depend on.
write_library_check() {
  cat >"$1" <<'CHECK'
#!/bin/bash
program=$1; shift
echo "---- the libraries $program links"
bad=0
for so in "$@"; do
  path=$(ldconfig -p | awk -v so="$so" '$1 == so { print $NF; exit }')
  if [ -z "$path" ]; then echo "$so: not installed"; bad=1; continue; fi
  pkg=$(dpkg -S "*/$so" 2>/dev/null | head -n 1 | cut -d: -f1)
  if grep -qx -- "$pkg" /root/readme-packages; then
    echo "$so: $pkg (named by the README)"
  elif grep -qx -- "$pkg" /root/base-packages; then
    echo "$so: $pkg (in the bare system)"
  else
    echo "$so: from ${pkg:-no package}, which the README's line does not name"; bad=1
  fi
done
exit $bad
CHECK
  chmod +x "$1"
}

archive_machine() {
  local root=$1 log=$dir/archive.log packages
  : >"$log"
  packages=$(readme_archive_packages)
  begin_machine "archive: the README's install line and the unpacked archive (log: $log)"
  if [ -z "$packages" ] || [[ ! "$packages" =~ ^[a-z0-9][a-z0-9.+-]*( [a-z0-9][a-z0-9.+-]*)*$ ]]; then
    say "  README.md's portable-archive section has no plain 'apt-get install PACKAGES' line: '$packages'"
    check "install the README's line" 1
    end_machine
    return
  fi
  say "  README's line: apt-get install $packages"
  new_machine "$root" || { check "set up the machine" 1; end_machine; return; }
  tar -C "$root/root" -xzf "$archive_file" || { check "unpack the archive" 1; end_machine; return; }
  cp scripts/with-xvfb.sh "$root/root/with-xvfb.sh"
  local name program
  name=$(basename "$archive_file" .tar.gz)
  program=/root/$name/lib/tumblewick/tumblewick
  local needed
  needed=$(readelf -d "$root$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
  tr ' ' '\n' <<<"$packages" >"$root/root/readme-packages"
  write_library_check "$root/root/check-libraries"
  local apt="DEBIAN_FRONTEND=noninteractive apt-get -qq -o Dpkg::Use-Pty=0"
  run_in_machine "$root" "$log" "dpkg-query -W -f='\${Package}\n' >/root/base-packages &&
    $apt update && $apt install -y --no-install-recommends $packages"
  local status=$?
  check "install the README's line" $status
  if [ "$status" -ne 0 ]; then show_log "$log"; end_machine; return; fi
  # Before anything else is installed: every library the program links.
  run_in_machine "$root" "$log" "/root/check-libraries $program $needed"
  status=$?
  check "the program's libraries: installed, from the bare system or the README's line" $status
  [ "$status" -eq 0 ] || show_log "$log"
  run_in_machine "$root" "$log" "$apt install -y --no-install-recommends xvfb xauth" ||
    { show_log "$log"; check "install xvfb and xauth for the display" 1; end_machine; return; }
  run_in_machine "$root" "$log" \
    "cd /root && timeout --kill-after=5 $game_seconds /root/with-xvfb.sh '/root/$name/bin/tumblewick'"
  status=$?
  say "  the unpacked game: status $status (124: still running after ${game_seconds}s)"
  [ "$status" -eq 124 ]; check "start: the unpacked game runs inside Xvfb" $?
  [ "$status" -eq 124 ] || show_log "$log"
  end_machine
  [ "$machine_ok" -eq 1 ] && remove_tree "$root"
}

# ---- Main ---------------------------------------------------------------------

[ "$(id -u)" -eq 0 ] || skip "needs root (debootstrap, chroot and mounts)"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (scripts/install-deps.sh test installs it)"
for tool in unshare setsid readelf tar git; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
git -C "$project" rev-parse --git-dir >/dev/null 2>&1 || skip "$project is not a git working tree"
mirror=$(debian_mirror | head -n 1)
[ -n "$mirror" ] || skip "no Debian $release mirror in this machine's apt sources"

if [ ! -f "$base_tar" ]; then
  make_base "$mirror" || { say "debootstrap failed"; finish FAILED 1; }
fi
say "base system: $base_tar (remove it to make it again)"
player_machine "$dir/player"
if [ -n "$archive_file" ]; then
  archive_machine "$dir/archive"
else
  say "no archive was made: the archive's machine did not run"
fi
if [ "$suites" -gt 0 ] && [ "$suites_ok" -eq "$suites" ] && [ "$cases_ok" -eq "$cases" ] &&
    [ -n "$archive_file" ]; then
  finish ok 0
fi
finish FAILED 1
