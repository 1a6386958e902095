#!/usr/bin/env bash
# Runs a command on a private Xvfb display: a bare X session without a window manager, as a
# desktop opener sees it, or with one (`--wm openbox`), as a desktop user sees it. Exits 77
# (skipped) when Xvfb or the window manager is not installed.
set -u
wm=
if [ "${1:-}" = --wm ]; then
  wm=$2
  shift 2
  command -v "$wm" >/dev/null || { echo "$wm is not installed: skipped"; exit 77; }
  command -v xprop >/dev/null || { echo "xprop is not installed: skipped"; exit 77; }
fi
command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
wmpid=
trap '[ -n "$wmpid" ] && kill "$wmpid" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 1 100); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[ -s "$dir/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(tr -dc 0-9 <"$dir/display")"
if [ -n "$wm" ]; then
  "$wm" >/dev/null 2>&1 &
  wmpid=$!
  # Ready once it names itself on the root window.
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wmpid" 2>/dev/null || break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "$wm did not start"; exit 1; }
fi
QT_QPA_PLATFORM=xcb "$@"
