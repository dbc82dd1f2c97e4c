#!/usr/bin/env bash
# Prints the Debian archives this machine's apt sources use for a release,
# one per line, the first one first, from deb822 .sources files or one-line
# .list files. Nothing is printed when none is found. The scripts that reach
# an archive themselves (a bare machine, the decoders' sources) take it from
# here, so no archive's name is written into the project.
# Usage: scripts/debian-mirror.sh RELEASE
set -u
release=$1

for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk -v rel="$release" '
    function flush() {
      if (deb && suite && enabled && uri != "") { print uri; found = 1; exit }
      deb = suite = 0; enabled = 1; uri = ""
    }
    BEGIN { enabled = 1 }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]*#/ { next }
    tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
    tolower($1) == "uris:" { uri = $2 }
    tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == rel) suite = 1 }
    tolower($1) == "enabled:" { enabled = tolower($2) != "no" }
    END { if (!found) flush() }' "$f"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  awk -v rel="$release" '
    $1 != "deb" { next }
    { i = 2; if ($i ~ /^\[/) while (i <= NF && $i !~ /\]$/) i++; if ($i ~ /^\[/ || $i ~ /\]$/) i++ }
    $(i + 1) == rel { print $i }' "$f"
done
