# Shared by the benchmark scripts (sourced): the time now, and the seconds
# from a program's start until its window shows a frame that is not all black.
# Needs a display, xdotool, xwd, ImageMagick and bc.

now() { date +%s.%N; }

# Seconds from start until the window shows a frame that is not all black.
first_frame() {  # pid title start
  while kill -0 "$1" 2>/dev/null; do
    wid=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n1)
    if [ -n "$wid" ]; then
      max=$(xwd -id "$wid" -silent 2>/dev/null | convert xwd:- -format '%[fx:maxima]' info: 2>/dev/null)
      if [ -n "$max" ] && awk "BEGIN{exit !($max > 0)}"; then
        echo "$(now) - $3" | bc -l
        return
      fi
    fi
    sleep 0.01
  done
  echo "nan"
}
