#!/usr/bin/env bash
# Builds the program (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${QRN_RUN_BUILD:-build}
bash scripts/configure-release.sh "$build" -DQRN_TESTS=OFF
cmake --build "$build"
if [ ! -x "$build/bin/quarnapp" ]; then
  echo "run.sh: the program was not built: $build/bin/quarnapp is missing (see the CMake output above)" >&2
  exit 1
fi
cd "$build/bin" && exec ./quarnapp "$@"
