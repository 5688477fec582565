#!/usr/bin/env bash
# Builds the helper in release mode and times whole runs of it against /bin/cat.
# Usage: Benchmarks/statusline/run.sh [runs] [input.json] [helper to time instead of the built one]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BRIMWELL_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIMWELL_BENCHMARKS=ON -DBRIMWELL_TESTS=OFF >/dev/null
cmake --build "$build" -j 3 --target statusline-timing brimwell-statusline
"$build/Benchmarks/statusline/statusline-timing" "$@"
