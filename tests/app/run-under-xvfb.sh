#!/usr/bin/env bash
# Runs a command on a private Xvfb display: a bare X session without a window manager, as a
# desktop opener sees it. Exits 77 (skipped) when Xvfb is not installed.
set -u
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 1 100); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[ -s "$dir/display" ] || { echo "Xvfb did not start"; exit 1; }
DISPLAY=":$(tr -dc 0-9 <"$dir/display")" QT_QPA_PLATFORM=xcb "$@"
