#!/usr/bin/env bash
# Sets up, builds and runs every test headless: first the plain tree, then the one sanitized tree,
# which runs the same tests and the readers' fuzz targets.
# JVR_JOBS limits how many compilers, tests and fuzz targets run at once (by default one per core),
# for a machine shared with others; the builds and the run as another account heed it too.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs="${JVR_JOBS:-$(nproc)}"

# After each phase, its wall time and the user and system CPU time of its processes, so that a slow
# run shows where its time went (docs/performance.md).
phase_times="$(mktemp)"
trap 'rm -f "$phase_times"' EXIT
phase_started=$SECONDS phase_user=0 phase_system=0
phase_end() {
  times > "$phase_times"
  local user system
  read -r user system < <(awk 'END { split($1, u, "m"); split($2, s, "m"); print u[1] * 60 + u[2], s[1] * 60 + s[2] }' "$phase_times")
  awk -v name="$1" -v wall=$((SECONDS - phase_started)) -v user="$user" -v was_user="$phase_user" \
      -v sys="$system" -v was_sys="$phase_system" \
      'BEGIN { printf "== %s: %d s wall, %.0f s user, %.0f s system\n", name, wall, user - was_user, sys - was_sys }'
  phase_started=$SECONDS phase_user=$user phase_system=$system
}

# Set-up first: it installs what the checks need too (python3).
scripts/setup.sh build
phase_end "plain tree: set up and build"
python3 scripts/check_includes.py
python3 scripts/check_doc_paths.py
ctest --test-dir build --output-on-failure -j "$jobs"
phase_end "plain tree: tests"
# The tests hold for any account, not only for root, which passes over file permissions: run as
# root (as CI runs), the plain tree's tests run again as an account of no rights of its own.
if [ "$(id -u)" -eq 0 ]; then
  scripts/test-as-account.sh build
  phase_end "plain tree: tests as another account"
fi

# The builds compile sources in combined batches, where a missing include can hide behind a
# neighbour's. Each source is parsed here on its own (build-check), with the builds' precompiled
# system headers, so a forgotten project include fails (scripts/check_sources.py --no-pch checks
# the system ones as well).
python3 scripts/check_sources.py build-check
phase_end "each source alone: includes"
# What each program source compiled there calls: a file opened, run, renamed, removed or changed by
# its name outside the one opener fails (the intermediate code check_sources.py just wrote is read).
python3 scripts/check_opens.py --reuse build-check
phase_end "each source alone: calls by name"

# The same tests under the address and undefined-behaviour sanitizers (clang). Any finding fails
# its test; only the system font library's leak is suppressed. The options hold for the build too:
# test discovery runs the test programs.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Warnings are judged by the plain tree (GCC); clang's own extra ones do not stop this one.
# Each target compiles as one batch here, so two of its sources that define the same file-local
# name always meet, whichever batches the plain tree happens to put them in.
CC=clang CXX=clang++ scripts/setup.sh build-asan -DJVR_SANITIZE=ON -DJVR_WERROR=OFF \
  -DCMAKE_UNITY_BUILD_BATCH_SIZE=0
phase_end "sanitized tree: set up and build"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
phase_end "sanitized tree: tests"

# Each fuzz target for a bounded time, as many at a time as there are jobs, from the fixtures of
# its format (fuzz_<name> starts from tests/data/<name>, or tests/data/readers/<name>), with the
# format's dictionary kept beside them (<seeds>.dict) when there is one; a crash or a sanitizer
# report fails the run. Each target's output goes to build-asan/fuzz_<name>.log, printed when it
# ends.
fuzz_start() {
  local name seeds dict=()
  name="$(basename "$1")"
  seeds="tests/data/${name#fuzz_}"
  [ -d "$seeds" ] || seeds="tests/data/readers/${name#fuzz_}"
  [ -f "$seeds.dict" ] && dict=("-dict=$seeds.dict")
  mkdir -p "build-asan/corpus/$name"
  "$1" -max_total_time="${JVR_FUZZ_SECONDS:-30}" -print_final_stats=1 "${dict[@]}" "build-asan/corpus/$name" \
    "$seeds" > "build-asan/$name.log" 2>&1 &
  fuzz_pids+=($!)
  fuzz_names+=("$name")
}
fuzz_end_oldest() {
  local status=0
  wait "${fuzz_pids[0]}" || status=$?
  echo "== ${fuzz_names[0]}"
  cat "build-asan/${fuzz_names[0]}.log"
  [ "$status" -eq 0 ] || fuzz_failed+=("${fuzz_names[0]}")
  fuzz_pids=("${fuzz_pids[@]:1}")
  fuzz_names=("${fuzz_names[@]:1}")
}
fuzz_pids=() fuzz_names=() fuzz_failed=()
for target in build-asan/bin/fuzz_*; do
  [ ${#fuzz_pids[@]} -lt "$jobs" ] || fuzz_end_oldest
  fuzz_start "$target"
done
while [ ${#fuzz_pids[@]} -gt 0 ]; do
  fuzz_end_oldest
done
phase_end "fuzz targets, ${JVR_FUZZ_SECONDS:-30} s each"
if [ ${#fuzz_failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${fuzz_failed[*]}"
  exit 1
fi
