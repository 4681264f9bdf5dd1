#!/usr/bin/env bash
# Runs the window placement test of test_gui where windows have frames: on a
# virtual X display (Xvfb) with the openbox window manager. The offscreen
# platform the other tests use has no frames, so there the test could not
# fail. Exits 77 (skipped, with the reason) when either program is missing;
# scripts/deps.sh installs both as test packages.
set -u
exe=$1
for program in Xvfb openbox; do
  if ! command -v "$program" >/dev/null; then
    echo "skipped: $program is not installed (scripts/deps.sh installs xvfb and openbox)"
    exit 77
  fi
done
dir=$(mktemp -d)
xvfb= wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.05; done
if [ ! -s "$dir/display" ]; then
  echo "Xvfb did not start:"; cat "$dir/xvfb.log"; exit 1
fi
export DISPLAY=:$(cat "$dir/display")
# openbox runs the --startup command once it manages the screen; windows
# opened before that get no frame, so the test waits for it (a fixed pause
# is too short on a busy machine).
openbox --sm-disable --startup "touch $dir/wm-ready" >"$dir/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 200); do [ -e "$dir/wm-ready" ] && break; sleep 0.05; done
if [ ! -e "$dir/wm-ready" ]; then
  echo "openbox did not start:"; cat "$dir/openbox.log"; exit 1
fi
echo "Xvfb on $DISPLAY with openbox"
QT_QPA_PLATFORM=xcb KORVANE_WINDOW_MANAGER=openbox XDG_RUNTIME_DIR=$dir \
  "$exe" --gtest_filter='*WindowsKeepTheirPlaceAndSizeAcrossReopeningsAndRestarts/VarShape'
