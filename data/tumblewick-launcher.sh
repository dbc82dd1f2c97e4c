#!/bin/sh
# Starts Tumblewick from the folder it was installed or unpacked into. A
# script rather than a link: it survives a copy that follows links and file
# systems that have none (a USB stick), and the program itself then finds its
# data folder beside its own, real path. The build fills in the way from the
# launcher's folder to the program's (../lib/tumblewick, or
# ../lib/games/tumblewick in the Debian layout).
self=$(readlink -f -- "$0" && echo x) || exit 127
self=${self%?x}  # the x keeps trailing newlines of the path from being cut
exec "${self%/*}/@TW_LAUNCHER_TO_PROGRAM@/tumblewick" "$@"
