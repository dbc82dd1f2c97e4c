#!/usr/bin/env bash
# Fetches and unpacks Debian's sources of libogg and libvorbis into DEST
# (DEST/ogg, DEST/vorbis) so that the fuzz build can compile the Ogg Vorbis
# decoder under the sanitizers: Debian's prebuilt libraries carry no
# instrumentation, so a fuzzer linked against them cannot see their faults.
# Uses a private source list (deb-src of the machine's Debian release, from
# the archive the machine's own apt sources name) and
# leaves the system's apt configuration alone. Exits non-zero when the source
# archive cannot be reached; the fuzz build then links the prebuilt decoder.
# Usage: fuzz/fetch-decoders.sh DEST
set -eu
dest=$1
[ -f "$dest/ogg/src/framing.c" ] && [ -f "$dest/vorbis/lib/vorbisfile.c" ] && exit 0
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
# The archive the machine itself installs from (scripts/debian-mirror.sh).
mirror=$("$(dirname "$0")/../scripts/debian-mirror.sh" "$codename" | head -n 1)
[ -n "$mirror" ] || { echo "fetch-decoders: no Debian $codename archive in this machine's apt sources" >&2; exit 1; }
mkdir -p "$dest/apt/lists/partial" "$dest/download"
echo "deb-src $mirror $codename main" > "$dest/apt/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$dest/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$dest/apt/lists" -o Dir::Cache=$dest/apt -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update -qq
(cd "$dest/download" && apt-get "${apt_opts[@]}" source --download-only -qq libogg libvorbis)
rm -rf "$dest/ogg" "$dest/vorbis"
(cd "$dest/download" && dpkg-source -x libogg_*.dsc "$dest/ogg" >/dev/null &&
  dpkg-source -x libvorbis_*.dsc "$dest/vorbis" >/dev/null)
