#!/usr/bin/env bash
# Where a benchmark spends its time: records it with perf (call graphs) and prints the symbols
# that take the most samples. The recording stays in build/main/bench/<program>.perf.data for
# `perf report -i`.
# Usage: scripts/profile.sh PROGRAM [BENCHMARK_FILTER] [LINES]
#   e.g. scripts/profile.sh bench_formats 'BM_HostRead/free:1'
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:?usage: scripts/profile.sh PROGRAM [BENCHMARK_FILTER] [LINES]}
filter=${2:-.}
lines=${3:-30}
bash scripts/deps.sh
mkdir -p build/main/bench
data=build/main/bench/$program.perf.data
perf record -g -o "$data" "build/main/bin/$program" --benchmark_filter="$filter" \
  --benchmark_min_time=2 >/dev/null
perf report -i "$data" --no-children --sort symbol -g none 2>/dev/null \
  | grep -v '^#' | grep '%' | sed -E 's/ +/ /g' | cut -c1-160 | head -n "$lines"
