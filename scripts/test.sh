#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit,
# scene and real-window tests, the same unit and scene tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets for a
# bounded time (FUZZ_SECONDS each, 60 by default; 0 skips them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
# Only the window tests need a display, and they start their own Xvfb: a
# desktop's DISPLAY must not let any other test open a window on it.
unset DISPLAY
jobs=$(nproc)

echo "== build and test (Release)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== unit and scene tests under ASan and UBSan"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCLICKSPEED_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs" --target kit_tests game_tests score_save_subject
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -L unit

seconds=${FUZZ_SECONDS:-60}
if [ "$seconds" -gt 0 ]; then
  echo "== fuzzing, $seconds s a target"
  bash fuzz/run.sh build-fuzz "$seconds"
fi
