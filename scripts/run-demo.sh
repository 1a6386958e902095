#!/usr/bin/env bash
# Fresh machine → build → the main job: with a display, the application opens with the sample
# pictures already collected (one click on "완 료" makes the banner); without one, the command line
# composes the sample banner and the way to start the application is printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
# The same tree and build type as scripts/run-tests.sh, so that running both builds once.
bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
app="$root/build/app/zazav"
pictures=("$root"/examples/pictures/*)
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x "$app" ]]; then
  echo "Opening zazav with ${#pictures[@]} sample pictures; press \"완 료\" to make the banner."
  # As root the web strip is left out (its browser engine's sandbox cannot run there); the rest
  # of the program works the same.
  exec "$app" "${pictures[@]}"
fi
bash "$root/scripts/demo.sh" "$root/build"
echo
echo "No display here, so the banner was made by the command line. On a desktop, start the"
echo "application with the same pictures collected:"
echo "  $app examples/pictures/*"
