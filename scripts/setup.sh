#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds.
# Usage: scripts/setup.sh [build-folder [cmake options...]]   (default: build)
# JVR_TARGETS (names separated by spaces) builds only those targets and what they need; by default
# every target is built, tests, tools, benchmarks and fuzz targets included. JVR_JOBS limits how
# many compilers run at once (by default one per core).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config ccache python3 qt6-base-dev libsqlite3-dev libzip-dev
          libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
          fonts-crosextra-carlito # Calibri's metrics for the main window's heading
          acl # setfacl: scripts/test-as-account.sh lets its account alone into the checkout
          strace) # the system calls the program makes by a path's name (tests/tools/SystemCallsByNameTest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "scripts/setup.sh: these Debian packages are missing: ${missing[*]}" >&2
      echo "It installs them with sudo, which this account does not have: have them installed as root" \
           "(apt-get install ${missing[*]}), then run it again." >&2
      exit 1
    fi
    sudo_cmd="sudo"
  fi
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

build="${1:-build}"
[ $# -gt 0 ] && shift
# Builds of the same sources in other folders (worktrees, CI's fresh clone) share ccache entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
# CI holds warnings as errors and reads no debug information, whose making is a large share of
# compile and link time.
werror=OFF debug_info=ON
[ "${CI:-}" = "true" ] && werror=ON debug_info=OFF
TIMEFORMAT="== configure $build: %R s wall, %U s user, %S s system"
time cmake -S . -B "$build" -G Ninja -DJVR_WERROR=$werror -DJVR_DEBUG_INFO=$debug_info "$@" >/dev/null
targets=()
for target in ${JVR_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build" -j "${JVR_JOBS:-$(nproc)}" "${targets[@]}"
