#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# this machine lacks. Usage: scripts/install-deps.sh [build|test|fuzz|web]
#   build  the game's own build (a player's configure, -DTW_TESTS=OFF
#          -DTW_BENCH=OFF) and what scripts/play.sh needs to start it;
#   test   that, and everything the test command's stages use;
#   fuzz   the game's build and the fuzz harnesses' compiler;
#   web    the game's build (its asset generator) and the browser build's
#          compiler (scripts/build-web.sh).
# Packages go in with --no-install-recommends, so each list names every
# package its job uses itself: a Recommends is never installed, and a list
# never leans on a package that only another list names. The test command's
# fresh-machine stage (scripts/fresh-machine.sh) plays the game from a bare
# Debian with the build list alone.
set -eu
what=${1:-test}

# What the sources include and the build links, by layer:
#   cmake make gcc g++ pkg-config   the configure (C and C++) and pkg-config's modules;
#   libglfw3-dev                    host/: GLFW/glfw3.h;
#   libx11-dev libxrandr-dev libglx-dev
#                                   host/: GLFW/glfw3native.h with the X11 and GLX
#                                   natives includes X11/Xlib.h,
#                                   X11/extensions/Xrandr.h and GL/glx.h;
#   libgl-dev libopengl-dev         graphics/: GL/gl.h, and OpenGL::GL links
#                                   libOpenGL with libGLX;
#   libopenal-dev                   audio/: AL/al.h, AL/alc.h;
#   libstb-dev libvorbis-dev        decode/ and the asset generator: stb's headers
#                                   and libstb, vorbis/vorbisfile.h.
build_pkgs="cmake make gcc g++ pkg-config libglfw3-dev libx11-dev libxrandr-dev libglx-dev
  libgl-dev libopengl-dev libopenal-dev libstb-dev libvorbis-dev"
# scripts/play.sh on a machine with no display runs the game inside Xvfb.
run_pkgs="xvfb xauth"

# The rest is for the test command's stages.
test_pkgs="libgtest-dev libgmock-dev libbenchmark-dev"     # the suites and benchmarks
# Driving and watching the real program: keys, windows, a window manager,
# screenshots and their comparison, the X resources, sounds.
test_pkgs="$test_pkgs xdotool wmctrl openbox x11-apps x11-utils x11-xserver-utils imagemagick sox
  vorbis-tools valgrind bc"
test_pkgs="$test_pkgs g++-multilib qemu-user"              # the 32-bit build, natively or emulated
test_pkgs="$test_pkgs libgc-dev libsdl2-dev python3"      # benchmark peers and their report
test_pkgs="$test_pkgs desktop-file-utils appstream"       # validators of the desktop entry and metainfo
# The Debian package: dpkg-dev's dpkg-shlibdeps computes its Depends, file and
# binutils let cpack find and strip the program, lintian checks the result.
test_pkgs="$test_pkgs dpkg-dev file binutils lintian"
# The fresh-machine stage: a bare Debian made by debootstrap, and the working
# tree that git lists copied into it.
test_pkgs="$test_pkgs debootstrap git"
# Fuzzing and the clang stage: clang with libFuzzer's runtime; dpkg-dev
# unpacks the decoder sources that scripts/fuzz.sh compiles under the
# sanitizers.
fuzz_pkgs="clang libclang-rt-14-dev dpkg-dev"
# The browser build: emscripten (its system libraries come prebuilt with it);
# its tests run the page in Chromium and in Firefox ESR.
web_pkgs="emscripten python3"   # the compiler, and a server for ./scripts/play.sh --web
test_pkgs="$test_pkgs $web_pkgs chromium firefox-esr"

pkgs="$build_pkgs"
case "$what" in
  build) pkgs="$pkgs $run_pkgs" ;;
  test) pkgs="$pkgs $run_pkgs $test_pkgs $fuzz_pkgs" ;;
  fuzz) pkgs="$pkgs $fuzz_pkgs" ;;
  web) pkgs="$pkgs $web_pkgs" ;;
  *) echo "usage: $0 [build|test|fuzz|web]" >&2; exit 2 ;;
esac
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

# 32-bit x86 build and tests (scripts/test-i386.sh): the i386 counterparts of
# the build list and of the suites' libraries, and Mesa's i386 drivers, beside
# the machine's own; this needs the i386 architecture added to dpkg once.
i386_pkgs="libglfw3-dev:i386 libx11-dev:i386 libxrandr-dev:i386 libglx-dev:i386 libgl-dev:i386
  libopengl-dev:i386 libopenal-dev:i386 libstb-dev:i386 libvorbis-dev:i386
  libgtest-dev:i386 libgmock-dev:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386"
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
