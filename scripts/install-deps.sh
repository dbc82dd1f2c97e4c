#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# this machine lacks. Usage: scripts/install-deps.sh [build|test|fuzz]
set -eu
what=${1:-test}
build_pkgs="cmake g++ make pkg-config libglfw3-dev libopenal-dev libstb-dev libgl-dev libgtest-dev libgmock-dev libbenchmark-dev"
run_pkgs="xvfb xauth"
test_pkgs="xvfb xauth xdotool wmctrl openbox x11-apps x11-utils x11-xserver-utils imagemagick sox vorbis-tools libx11-dev
  g++-multilib qemu-user libgc-dev libsdl2-dev valgrind bc"
test_pkgs="$test_pkgs desktop-file-utils appstream"  # validators of the installed desktop entry and metainfo
# The Debian package: dpkg-dev's dpkg-shlibdeps computes its Depends, file and
# binutils let cpack find and strip the program, lintian checks the result.
test_pkgs="$test_pkgs dpkg-dev file binutils lintian"
# Fuzzing: clang with libFuzzer's runtime; dpkg-dev unpacks the decoder
# sources that scripts/fuzz.sh compiles under the sanitizers.
fuzz_pkgs="clang libclang-rt-14-dev dpkg-dev"
build_pkgs="$build_pkgs libvorbis-dev"
pkgs="$build_pkgs"
case "$what" in
  build) pkgs="$pkgs $run_pkgs" ;;
  test) pkgs="$pkgs $test_pkgs $fuzz_pkgs" ;;
  fuzz) pkgs="$pkgs $fuzz_pkgs" ;;
esac
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# 32-bit x86 build and tests (scripts/test-i386.sh): Debian's i386 libraries
# and Mesa's i386 drivers beside the machine's own, which needs the i386
# architecture added to dpkg once.
i386_pkgs="libglfw3-dev:i386 libopenal-dev:i386 libgl-dev:i386 libstb-dev:i386 libx11-dev:i386
  libgtest-dev:i386 libgmock-dev:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 libvorbis-dev:i386"
if [ "$what" = test ]; then
  pkgs="$pkgs $i386_pkgs"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "Adding the i386 architecture to dpkg"
    $sudo dpkg --add-architecture i386
  fi
fi

missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y --no-install-recommends $missing
