#!/bin/sh
# Starts Tumblewick from the folder it was installed or unpacked into. A
# script rather than a link: it survives a copy that follows links and file
# systems that have none (a USB stick), and the program itself then finds its
# data folder beside its own, real path.
self=$(readlink -f -- "$0" && echo x) || exit 127
self=${self%?x}  # the x keeps trailing newlines of the path from being cut
exec "${self%/*}/../lib/tumblewick/tumblewick" "$@"
