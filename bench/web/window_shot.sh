#!/usr/bin/env bash
# The README's picture of the page: zolty running in a real Chromium window
# on an X server of its own (Xvfb), the whole screen dumped and made a PNG.
# Needs xvfb and x11-apps (xwd) beside the web build and the tests' npm
# packages.
#
#   bench/web/window_shot.sh [OUT.png]    # default docs/web/zolty_in_chromium.png
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-docs/web/zolty_in_chromium.png}
page=build/web/page
modules=build/web/tests/web/npm/node_modules
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; rm -rf "$work"' EXIT
mkdir -p "$(dirname "$out")"

python3 -m http.server 8790 --bind 127.0.0.1 --directory "$page" >/dev/null 2>&1 &
Xvfb :97 -screen 0 1540x1140x24 -ac -nolisten tcp >/dev/null 2>&1 &
sleep 1
# Chromium keeps its sandbox: as root it runs as nobody.
run_as=()
if [ "$(id -u)" -eq 0 ]; then run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi
chmod 777 "$work"
DISPLAY=:97 HOME="$work" "${run_as[@]}" chromium --user-data-dir="$work/profile" \
  --no-first-run --disable-gpu --disable-quic --disable-background-networking \
  --disable-component-update --disable-sync --no-default-browser-check \
  --window-position=0,0 --window-size=1540,1140 "http://127.0.0.1:8790/?run=zolty" \
  >/dev/null 2>&1 &
sleep "${SHOT_AFTER_SECONDS:-7}"
xwd -root -display :97 -silent > "$work/screen.xwd"
NODE_PATH=$modules node bench/web/xwd_to_png.cjs "$work/screen.xwd" "$out"
echo "wrote $out"
