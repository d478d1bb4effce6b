#!/usr/bin/env bash
# Builds the program (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${QRN_RUN_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRN_TESTS=OFF
cmake --build "$build"
if [ -x "$build/bin/quarnapp" ]; then
  cd "$build/bin" && exec ./quarnapp "$@"
else
  exec "$build/bin/defcheck" "$@"
fi
