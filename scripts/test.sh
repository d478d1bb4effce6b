#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test;
# the worker-thread tests also run under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export QT_QPA_PLATFORM=offscreen

# Worker-thread tests under ThreadSanitizer.
tsan=${QRN_TSAN_BUILD:-build-tsan}
tsan_tests=(qrnmain_tests qrnalgo_tests)
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQRN_TSAN=ON -DQRN_SANITIZE=OFF -DQRN_TESTS=ON -DQRN_WERROR=ON
cmake --build "$tsan" --target "${tsan_tests[@]}"
for t in "${tsan_tests[@]}"; do
  echo "== ThreadSanitizer: $t"
  "$tsan/bin/$t" --gtest_brief=1
done

build=${QRN_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQRN_SANITIZE=ON -DQRN_TESTS=ON -DQRN_WERROR=ON
cmake --build "$build"

# The program as scripts/run.sh builds and starts it, on a virtual X display: its
# window comes up, a device is selected, File > Exit ends it with status 0.
QRN_XVFB_TIMEOUT=3600 bash ui/mainwidget/tests/xvfb/run_under_xvfb.sh "$PWD/$build/uidriver" "$PWD" \
  bash scripts/run.sh

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
