#!/usr/bin/env bash
# Runs the whole test suite of build/main N times in a row (default 20), stopping at the first
# failure, to find flaky tests. With --stress the runs share the machine with `stress` (two CPU
# hogs, one I/O and one memory worker), as a busy build machine would.
# Usage: scripts/soak.sh [N] [--stress]
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=20
STRESS=0
for arg in "$@"; do
  case "$arg" in
    --stress) STRESS=1 ;;
    *) RUNS=$arg ;;
  esac
done
[ -d build/main ] || { echo "build/main is missing: run scripts/test.sh or build first" >&2; exit 2; }
hog=""
if [ "$STRESS" = 1 ]; then
  bash scripts/deps.sh
  stress --cpu 2 --io 1 --vm 1 --vm-bytes 256M >/dev/null 2>&1 &
  hog=$!
  trap 'kill "$hog" 2>/dev/null || true' EXIT
fi
(cd build/main && ctest -j2 --repeat until-fail:"$RUNS" --output-on-failure)
