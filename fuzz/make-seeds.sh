#!/usr/bin/env bash
# Makes the seed inputs of fuzz/corpus/ (valid files of each kind and a few
# odd ones), small on purpose. The corpus folders also keep every input that
# once found a fault; this script only adds seeds and never removes those.
# Needs sox, oggenc (vorbis-tools) and ImageMagick's convert, and for the
# replays the replay file tests built (game_replay_file_test in build-test,
# or the program named by TW_REPLAY_TEST), for the sound recipes the page's
# data folder made (build-test's web-data, or the folder named by
# TW_WEB_DATA).
# Usage: fuzz/make-seeds.sh
set -eu
c=$(cd "$(dirname "$0")" && pwd)/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$c"/{wav,ogg,image,font,scores,replay,text,number,stream,pack}

# Sounds: 8-bit mono and 16-bit stereo WAV, mono and stereo Ogg Vorbis.
sox -n -r 8000 -c 1 -b 8 -e unsigned-integer "$c/wav/u8-mono.wav" synth 0.01 sine 440
sox -n -r 22050 -c 2 -b 16 "$c/wav/s16-stereo.wav" synth 0.005 sine 440 sine 660
head -c 60 "$c/wav/s16-stereo.wav" > "$c/wav/truncated.wav"
sox -n -r 8000 -c 1 -e ima-adpcm "$c/wav/ima-adpcm-mono.wav" synth 0.02 sine 440
sox -n -r 8000 -c 1 -b 16 "$tmp/tone.wav" synth 0.05 sine 440
oggenc -Q -q 0 -o "$c/ogg/mono.ogg" "$tmp/tone.wav"
sox -n -r 8000 -c 2 -b 16 "$tmp/stereo.wav" synth 0.05 sine 440 sine 880
oggenc -Q -q 0 -o "$c/ogg/stereo.ogg" "$tmp/stereo.wav"
head -c 200 "$c/ogg/mono.ogg" > "$c/ogg/truncated.ogg"
# Sound recipes, the page's own (a sliding tone with a noise; seven tones),
# from the asset generator's --web folder (build-test's, or TW_WEB_DATA).
web_data=${TW_WEB_DATA:-$c/../../build-test/web-data}
cp "$web_data/put.wav" "$c/wav/recipe-put.wav"
cp "$web_data/gameover.wav" "$c/wav/recipe-gameover.wav"

# Images: every format the decoder knows, a few pixels each.
convert -size 3x2 xc:red -fill blue -draw 'point 1,1' "$tmp/base.png"
convert "$tmp/base.png" "$c/image/rgb.png"
convert -size 2x2 xc:'rgba(10,20,30,0.5)' "$c/image/rgba.png"
convert -size 4x4 gradient: -colorspace Gray "$c/image/grey.png"
convert -size 8x8 gradient:red-blue -quality 50 "$c/image/baseline.jpg"
convert -size 8x8 gradient:red-blue -interlace JPEG "$c/image/progressive.jpg"
convert "$tmp/base.png" "$c/image/image.bmp"
convert "$tmp/base.png" "$c/image/image.gif"
convert "$tmp/base.png" "$c/image/image.tga"
convert "$tmp/base.png" "$c/image/image.psd"
convert "$tmp/base.png" -compress none "$c/image/image.ppm"
head -c 40 "$c/image/rgb.png" > "$c/image/truncated.png"

# Font descriptions: a good one naming the harness's page, and odd lines.
printf 'info face="t" size=8\r\ncommon lineHeight=8 base=7 pages=1\r\npage id=0 file="page.png"\r\nchars count=2\r\nchar id=65 x=0 y=0 width=2 height=2 xoffset=0 yoffset=1 xadvance=3 page=0\r\nchar id=66 x=2 y=2 width=2 height=2 xoffset=1 yoffset=0 xadvance=3 page=0\r\n' > "$c/font/good.txt"
printf 'common pages=-3 lineHeight=x\npage file=page.png\nchar id=70000 x=1\nchar id=-1\nchar page=9 id=67\npages=99999\n' > "$c/font/odd.txt"

# Score files: the names text, a backslash and one more byte, then the
# scores text (how the harness splits its input).
printf 'abcxyz!12\\;008000040000020' > "$c/scores/table"
printf '\\;00100' > "$c/scores/one"
printf 'ab\\\\cd\xc3\xa9\\;-0001+0050abcde99999999999' > "$c/scores/odd"

# Replays: the replay file tests write the replays they read back, two files
# damaged behind a correct check, and a bare body after a step count (the
# harness also reads each input as one).
TW_WRITE_REPLAY_SEEDS="$c/replay" \
  "${TW_REPLAY_TEST:-$c/../../build-test/game_replay_file_test}" --gtest_filter='ReplayFile.*' >/dev/null

# Text: UTF-8 with and without a mark, UTF-16 both ways, bytes that are not UTF-8.
printf 'score 100\nna\xc3\xafve \xe2\x82\xac\n' > "$c/text/utf8.txt"
printf '\xef\xbb\xbfmarked \xe2\x82\xac' > "$c/text/utf8-mark.txt"
printf '\xff\xfeh\x00i\x00\xac\x20' > "$c/text/utf16le.txt"
printf '\xfe\xff\x00h\x00i\x20\xac\x00' > "$c/text/utf16be.txt"
printf 'caf\xe9 \xc3' > "$c/text/latin1.txt"
printf '\xef\xbb\xbf\xef\xbb\xbfx' > "$c/text/two-marks.txt"

# Numbers: a leading int32, then the text.
printf '\x01\x02\x03\x04  -2147483648' > "$c/number/min"
printf '\xff\xff\xff\x7f+99999999999999' > "$c/number/huge"
printf '\x00\x00\x00\x80\t 00042abc' > "$c/number/blanks"

# Streams: file bytes, then operations.
head -c 300 /dev/urandom > "$c/stream/random"
printf '\x10hello, streams!\x00\x01\x02\x10\x05\x03\x01\x40\x08\x00\x02\x20\x04\x00\x00' > "$c/stream/mixed"

# Data packs: two files (one empty), none, and one cut in its last file.
printf 'TWPK\x02\x00\x00\x00\x05a.png\x03\x00\x00\x00\x05b.wav\x00\x00\x00\x00abc' > "$c/pack/two-files"
printf 'TWPK\x00\x00\x00\x00' > "$c/pack/no-files"
head -c 27 "$c/pack/two-files" > "$c/pack/truncated"
