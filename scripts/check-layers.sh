#!/usr/bin/env bash
# Fails when an #include points up a layer or a platform header appears
# outside the device that owns it.
#
#   game -> framework -> graphics, audio -> host -> decode, runtime
#
# A folder may include its own headers and those of the folders listed for
# it below; graphics and audio are siblings and do not include each other;
# only the host reaches the decoders (the layers above load files through
# it); the game sees only the framework and the runtime. GLFW and Xlib belong to the window host,
# OpenGL to the renderer's call table, OpenAL to the audio device, and the decoder
# libraries (stb_image, vorbisfile) to the decoders.
# Usage: scripts/check-layers.sh   (prints each breach; exit 1 if any)
set -u
cd "$(dirname "$0")/.."

# Folders each folder may include (besides itself).
declare -A allowed=(
  [runtime]=""
  [decode]="runtime"
  [host]="runtime decode"
  [graphics]="runtime host"
  [audio]="runtime host"
  [framework]="runtime host graphics audio"
  [game]="runtime framework"
)
# Platform headers, by the folder (and file name pattern) allowed to use them.
platform_owner() {  # header -> "folder:file-glob"
  case $1 in
    GLFW/* | X11/*) echo "host:*" ;;
    GL/* | GLES2/*) echo "graphics:gl_calls*" ;;
    AL/*) echo "audio:*" ;;
    stb_image*.h | stb/stb_image*.h | vorbis/*) echo "decode:*" ;;
    *) echo "" ;;
  esac
}

breaches=0
breach() { echo "layer breach: $*"; breaches=$((breaches + 1)); }

for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r file; do
    while IFS= read -r header; do
      owner=$(platform_owner "$header")
      if [ -n "$owner" ]; then
        owner_folder=${owner%%:*}
        owner_glob=${owner#*:}
        # shellcheck disable=SC2053
        if [ "$folder" != "$owner_folder" ] || [[ $(basename "$file") != $owner_glob ]]; then
          breach "$file includes <$header> (only $owner_folder/$owner_glob may)"
        fi
        continue
      fi
      # The window host's own header is the host's business: other layers
      # reach the host through its platform-free interface.
      case $header in
        host/glfw_*) [ "$folder" = host ] || breach "$file includes \"$header\" (the window host is private to host)"
          continue ;;
      esac
      top=${header%%/*}
      [ "$top" = "$header" ] && continue  # a system or same-folder header
      [ -n "${allowed[$top]+set}" ] || continue  # not one of ours
      [ "$top" = "$folder" ] && continue
      case " ${allowed[$folder]} " in
        *" $top "*) ;;
        *) breach "$file includes \"$header\" ($folder may not include $top)" ;;
      esac
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]+)[">].*/\1/p' "$file")
  done < <(find "$folder" -name '*.h' -o -name '*.cpp')
done

if [ "$breaches" -gt 0 ]; then
  echo "check-layers: $breaches breach(es)"
  exit 1
fi
echo "check-layers: every include points down"
