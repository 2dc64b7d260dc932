#!/usr/bin/env bash
# Sets up, builds and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
export QT_QPA_PLATFORM=offscreen
python3 scripts/check_includes.py
ctest --test-dir build --output-on-failure -j "$(nproc)"
