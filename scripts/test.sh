#!/usr/bin/env bash
# Sets up, builds and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
export QT_QPA_PLATFORM=offscreen
python3 scripts/check_includes.py
ctest --test-dir build --output-on-failure -j "$(nproc)"

# The readers' fuzz targets: a clang build of their own (build-fuzz), each run for a bounded
# time from the fixtures of its format (fuzz_<name> starts from tests/data/<name>).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
cmake -S . -B build-fuzz -G Ninja -DJVR_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$(nproc)"
for target in build-fuzz/bin/fuzz_*; do
  name="$(basename "$target")"
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  "$target" -max_total_time="${JVR_FUZZ_SECONDS:-30}" -print_final_stats=1 "$corpus" "tests/data/${name#fuzz_}"
done
