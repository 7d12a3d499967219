#!/bin/sh
# Builds the game and its benchmarks in Release and prints every figure
# against its target: the frame costs (no display), then the pacing, the
# menu's CPU, the start-up and the memory on an Xvfb server of its own.
#   bench/run.sh [build-dir]     (default: build-bench beside this folder)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target clickspeed pacing_kit pacing_sdl timer_floor
if grep -q '^benchmark_DIR:PATH=/' "$build/CMakeCache.txt" 2>/dev/null; then
    cmake --build "$build" -j"$(nproc)" --target frame_bench
fi
exec python3 "$src/bench/figures.py" "$build" "$src"
