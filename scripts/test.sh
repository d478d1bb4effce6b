#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test; the
# worker-thread tests also run under ThreadSanitizer; then every shipped device's round trip runs
# over its whole range in the program's optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
# Line tables are all a sanitizer report needs.
debug=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)

# Worker-thread tests under ThreadSanitizer.
tsan=${QRN_TSAN_BUILD:-build-tsan}
tsan_tests=(qrnmain_tests qrnalgo_tests)
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${debug[@]}" -DQRN_TSAN=ON -DQRN_SANITIZE=OFF \
  -DQRN_TESTS=ON -DQRN_GUI=OFF -DQRN_WERROR=ON
cmake --build "$tsan" --target "${tsan_tests[@]}"
for t in "${tsan_tests[@]}"; do
  echo "== ThreadSanitizer: $t"
  "$tsan/bin/$t" --gtest_brief=1 --gtest_shuffle
done

build=${QRN_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${debug[@]}" -DQRN_SANITIZE=ON -DQRN_TESTS=ON \
  -DQRN_WERROR=ON
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# Every shipped device's round trip over its whole range, in the program's optimised build with
# the plug-in's tests added (the sanitized build runs it over a window of each memory; its CTest
# tests quarnapp_xvfb and quarnapp_xvfb_own_folder start the program on a virtual X display).
run=${QRN_RUN_BUILD:-build}
bash scripts/configure-release.sh "$run" -DQRN_TESTS=ON
cmake --build "$run" --target test_qrnquarn
echo "== The shipped devices' round trips over their whole ranges ($run)"
pids=()
for ((i = 0; i < jobs; i++)); do
  (cd ui/programmerfactory/quarn/tests &&
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i "../../../../$run/bin/test_qrnquarn" \
      --gtest_filter='Shipped/ShippedDeviceJobs.*' --gtest_brief=1 >"../../../../$run/sweep-$i.log" 2>&1) &
  pids+=($!)
done
sweep=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    sweep=1
    cat "$run/sweep-$i.log"
  fi
done
grep -h "round trip" "$run"/sweep-*.log | sort >"$run/sweep.txt" || true
if [ "$sweep" -ne 0 ]; then
  echo "the whole-range round trips failed (list: $run/sweep.txt)"
  exit 1
fi
echo "$(grep -c "round trip OK" "$run/sweep.txt" || true) device lines round-trip whole, $(grep -c "known failing" "$run"/sweep-*.log | awk -F: '{s += $2} END {print s}') known to fail (list: $run/sweep.txt)"
