#!/bin/sh
# Builds the game and its benchmarks in Release and prints every figure
# against its target: the frame costs (no display), then the pacing, the
# menu's CPU, the start-up and the memory, and the window path at display
# sizes (pacing of changing frames, the run's CPU beside the conventional
# SDL2 program, press-to-screen latency, presses counted), each on Xvfb
# servers of its own.
#   bench/run.sh [build-dir]     (default: build-bench beside this folder)
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-bench}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target clickspeed pacing_kit pacing_sdl timer_floor conventional xpress
if grep -q '^benchmark_DIR:PATH=/' "$build/CMakeCache.txt" 2>/dev/null; then
    cmake --build "$build" -j"$(nproc)" --target frame_bench
fi
exec python3 "$src/bench/figures.py" "$build" "$src"
