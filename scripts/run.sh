#!/usr/bin/env bash
# Sets up, builds and starts the program. Only the program is built (and the libraries and data
# template it needs); scripts/test.sh builds the tests, tools and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
JVR_TARGETS=JVR_PLQ_Converter scripts/setup.sh build
exec build/bin/JVR_PLQ_Converter "$@"
