#!/usr/bin/env bash
# Measures the running app bundle on a heavy user's home: the first start, restarts with the
# database present, and the CPU time of each thread over idle passes and passes that store
# new lines. See Benchmarks/README.md.
#
# Usage: Benchmarks/running/run.sh
#   BRIMWELL_RUNNING_BUILD   build folder (default build-running, configured in release mode)
#   BRIMWELL_RUNNING_HOME    the heavy home (default <tmp>/brimwell-running-home; made once,
#                            with logs ending at the time it is made; delete it to start over)
#   BRIMWELL_RUNNING_EVENTS  events in a new home (default 1000000)
#   BRIMWELL_RUNNING_RESTARTS, BRIMWELL_RUNNING_PASSES, BRIMWELL_RUNNING_NEW_LINES
#                            restarts (3), passes of each kind (10), lines a growing pass stores (100)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BRIMWELL_RUNNING_BUILD:-$root/build-running}
home=${BRIMWELL_RUNNING_HOME:-${TMPDIR:-/tmp}/brimwell-running-home}
events=${BRIMWELL_RUNNING_EVENTS:-1000000}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIMWELL_BENCHMARKS=ON -DBRIMWELL_TESTS=OFF >&2
fi
cmake --build "$build" --target HeavyHome Brimwell brimwell-statusline -j 4 >&2
bundle=$("$root/Scripts/make-app" "$build")
heavy_home=$build/Benchmarks/running/HeavyHome

if [ ! -f "$home/ready-$events" ]; then
  rm -rf "$home"
  mkdir -p "$home"
  "$heavy_home" home "$home" "$events"
  touch "$home/ready-$events"
fi
# Every run starts without a database, so the first start builds it and the logs grown by
# earlier runs are read afresh.
rm -f "$home/Library/Application Support/Brimwell/"usage.db*
# The logs are read once first, as the first-start benchmark does: the first start is then
# measured on a warm page cache, not on the disk's speed.
find "$home/.claude/projects" -name '*.jsonl' -exec cat {} + >/dev/null

dbus-run-session -- python3 "$root/Benchmarks/running/measure.py" \
  "$bundle/Contents/MacOS/Brimwell" "$heavy_home" "$home"
