#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and starts it in the
# repository root, which holds the images in e/ and the score folder score/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target clickspeed -j"$(nproc)"
exec ./build/clickspeed
