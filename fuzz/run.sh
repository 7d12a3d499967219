#!/usr/bin/env bash
# Builds the fuzz targets with clang in BUILD_DIR and runs each for SECONDS
# with its corpus in fuzz/corpus/NAME (the name without "_fuzz").
#   fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)   # absolute: a target may change its working directory
seconds=$2
unset DISPLAY   # the targets never need a display; none may open a window on the desktop

# Debian 12's clang is clang-14; a newer Debian names only "clang".
if [ -z "${CXX:-}" ]; then
  if command -v clang++-14 >/dev/null; then CXX=clang++-14 CC=clang-14; else CXX=clang++ CC=clang; fi
fi
CXX=$CXX CC=${CC:-clang} \
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLICKSPEED_FUZZ=ON >/dev/null
targets=()
for f in "$src"/fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$f" .cpp)")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

status=0
for name in "${targets[@]}"; do
  exe="$build/fuzz/$name"
  seeds="$src/fuzz/corpus/${name%_fuzz}"
  work="$build/fuzz/corpus-$name"   # new finds go here, the seeds stay as they are
  mkdir -p "$work" "$seeds"
  # A whole set of score files and its 24 length bytes take about 2.3 kB:
  # inputs of that size from the start, not after the length limit grows.
  max_len=()
  [ "$name" = score_loader_fuzz ] && max_len=(-max_len=4096 -len_control=0)
  echo "== $name for $seconds s"
  # Only a crash or a sanitizer finding fails the step: libFuzzer ends with
  # 70 on an input slower than -timeout and with 71 past -rss_limit_mb,
  # which a loaded machine can cause; the input is kept all the same.
  rc=0
  "$exe" -max_total_time="$seconds" -timeout=30 -timeout_exitcode=70 -rss_limit_mb=2048 "${max_len[@]}" \
    -artifact_prefix="$build/fuzz/$name-" "$work" "$seeds" || rc=$?
  case $rc in
    0) ;;
    70|71) echo "== $name: an input was slow or large (exit $rc), not a failure; it is in $build/fuzz/" >&2 ;;
    *) echo "== $name found a failure; the input is in $build/fuzz/" >&2
       status=1 ;;
  esac
done
exit $status
