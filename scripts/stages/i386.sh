# shellcheck shell=bash
# The i386 stage's hooks (sourced by scripts/stages.sh).
#
# The whole program and every suite for 32-bit x86 (cmake/i386-linux-gnu.cmake,
# Debian's i386 packages): natively where this machine runs 32-bit programs;
# elsewhere through qemu-i386, without the end-to-end and install suites,
# which play the real game in real time beside it (an emulated game is too
# slow for that, and an emulated test cannot start a 32-bit program), and
# without the window's attract-mode suite and the replays' frame-for-frame
# comparison: an emulated software render costs some twenty-five times a native
# one (three to four minutes each), and what a 32-bit build can change there,
# the game's arithmetic, the kept recordings' replays and the title frames'
# comparison check under the emulator too. Then
# the 32-bit build must make what the 64-bit build makes: the generated
# pictures and sounds byte for byte, and the title screen pixel for pixel
# over its first hundred updates (tests/game/title_frames_display_test).

i386_toolchain=cmake/i386-linux-gnu.cmake
i386_frames=""
i386_reference=""

# i386_build DIR "TARGETS" OPTIONS...: a folder first configured without the
# toolchain is configured afresh (a toolchain only counts at the first
# configure).
i386_build() {
  local dir=$1
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q "^CMAKE_TOOLCHAIN_FILE:.*/$i386_toolchain\$" "$dir/CMakeCache.txt"; then
    echo "$dir was configured without $i386_toolchain: configuring it afresh"
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  build_tree "$@" -DCMAKE_TOOLCHAIN_FILE="$PWD/$i386_toolchain"
}

# i386_before DIR: under an emulator, leaves out the real-time suites.
i386_before() {
  local emulator
  emulator=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$1/CMakeCache.txt")
  if [ -n "$emulator" ]; then
    echo "32-bit programs do not run natively here: every suite but e2e, install and game_attract_display_test" \
      "runs under $(basename "${emulator%%;*}") (game_replay_display_test without its frame-for-frame case)"
    stage_ctest_args=(-LE 'e2e|install' -E '^game_attract_display_test$')
  fi
}

# i386_compare DIR: the 32-bit assets and title frames against the 64-bit
# build in i386_reference (built here for just what the comparison needs).
i386_compare() {
  local dir=$1 ref=$i386_reference
  build_tree "$ref" "tw_assets game_title_frames_display_test" || return 1
  TW_TITLE_FRAMES_DIR="$i386_frames/64" ctest --test-dir "$ref" --no-tests=error \
    -R '^game_title_frames_display_test$' || return 1
  local differ=0 assets=0 shots=0 file shot pixels
  for file in "$dir"/data/*.png "$dir"/data/*.wav; do
    assets=$((assets + 1))
    cmp "$file" "$ref/data/$(basename "$file")" || differ=1
  done
  for shot in "$i386_frames"/64/*.png; do
    shots=$((shots + 1))
    pixels=$(compare -metric AE "$shot" "$i386_frames/32/$(basename "$shot")" null: 2>&1) || true
    if [ "$pixels" != 0 ]; then
      echo "title frame $(basename "$shot"): $pixels pixels differ between the 64-bit and 32-bit builds"
      differ=1
    fi
  done
  if [ "$differ" -ne 0 ] || [ "$shots" -eq 0 ] || [ "$assets" -eq 0 ]; then
    echo "i386: the 32-bit build does not make what the 64-bit build makes"
    return 1
  fi
  echo "i386: $assets assets and $shots title frames identical to the 64-bit build's"
}

# i386_stage DIR REFERENCE_DIR
i386_stage() {
  i386_reference=$2
  i386_frames=$(mktemp -d /tmp/tw-i386-frames.XXXXXX)
  mkdir "$i386_frames/32" "$i386_frames/64"
  STAGE_BUILD=i386_build STAGE_BEFORE=i386_before STAGE_ENV="TW_TITLE_FRAMES_DIR=$i386_frames/32" \
    STAGE_AFTER=i386_compare run_stage i386 "$1" all -- --timeout 900
  rm -rf "$i386_frames"
}
