#!/usr/bin/env bash
# A picture of a program in a real xterm window on an X server of its own
# (Xvfb): the window as a user opens it (80x24 unless told), the program run
# in it with the locale and TERM given, the screen dumped after a while and
# made a PNG. Needs xvfb, xterm, x11-apps (xwd) and imagemagick (convert).
#
#   bench/terminal/xterm_shot.sh PROGRAM OUT.png [ROWS] [LANG] [TERM]
#   bench/terminal/xterm_shot.sh build/release/requester/zolty docs/terminals/zolty_80x24.png 24
set -euo pipefail
program=$(realpath "$1")
out=$2
rows=${3:-24}
lang=${4:-C.UTF-8}
term=${5:-xterm-256color}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1000x${rows}00x24 -ac -nolisten tcp >/dev/null 2>&1 &
sleep 1
# xterm's own encoding follows the locale, as a user's does.
(cd "$work" && DISPLAY=$display LANG=$lang LC_ALL=$lang xterm -geometry "80x$rows+0+0" \
  -fa Monospace -fs 11 -bg black -fg grey -tn "$term" -e env TERM="$term" "$program") \
  >/dev/null 2>&1 &
sleep "${SHOT_AFTER_SECONDS:-4}"
xwd -root -display "$display" -silent > "$work/screen.xwd"
convert "$work/screen.xwd" -trim "$out"
echo "wrote $out"
