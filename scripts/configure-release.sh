#!/usr/bin/env bash
# Configures the program's optimised build: configure-release.sh <build folder> [more CMake options].
# Line tables are all a backtrace needs; full debug information costs a fifth more compile time.
set -euo pipefail
build=$1
shift
cmake -S "$(dirname "$0")/.." -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DQRN_GUI=ON "$@"
