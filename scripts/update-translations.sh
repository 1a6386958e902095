#!/usr/bin/env bash
# Refreshes app/translations/zazav_en.ts from the texts of the windows (lupdate, from
# qt6-l10n-tools), keeping the translations already made. lupdate leaves the classes' contexts
# without their namespace; they are qualified here as the program looks them up (zazav::TMainWindow).
# New texts come out unfinished: translate them in the file (or with Qt Linguist).
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
ts=app/translations/zazav_en.ts
sed -i -E 's#<name>zazav::(T[A-Za-z0-9]+)</name>#<name>\1</name>#' "$ts"
"$lupdate" -no-obsolete -locations none -source-language ko -target-language en \
  app/*.cpp app/*.h -ts "$ts" 2>&1 | grep -v 'Qualifying with unknown namespace' || true
sed -i -E 's#<name>(T[A-Za-z0-9]+)</name>#<name>zazav::\1</name>#' "$ts"
