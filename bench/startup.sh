#!/usr/bin/env bash
# Reports the desktop program's cold start (launch to the main page's first paint) and the memory
# of all its processes. Uses the release build when there is one, under Xvfb without a display.
#   bench/startup.sh [BINARY] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
binary="${1:-}"
if [[ -z "$binary" ]]; then
    binary=build/release/voxlet
    [[ -x "$binary" ]] || binary=build/debug/voxlet
fi
runs="${2:-5}"
echo "bench/startup.sh: $binary, $runs runs"
if [[ -n "${DISPLAY:-}" ]]; then
    exec python3 bench/startup.py "$binary" "$runs"
fi
exec scripts/peers/with-xvfb python3 bench/startup.py "$binary" "$runs"
