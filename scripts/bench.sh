#!/usr/bin/env bash
# Builds and runs every benchmark program, then prints one table of the goal figures they report
# (figure, ratio, goal, met). Each program's whole output is kept in build/main/bench/<name>.log.
#
# How the figures are taken: every figure is a ratio of two medians of CPU time over several
# repetitions (5; the process's CPU time where other threads share the work, as in the channel),
# measured in the same run, so that a loaded, shared machine disturbs them little; the table shows
# both medians beside the ratio. Memory figures are the growth of peak resident memory against the
# answer's text size.
#
# Usage: scripts/bench.sh [PROGRAM...]   (default: every program)
#   KX_BENCH_NOBUILD=1  run what build/main holds without building first
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=build/main
LOGS=$BUILD/bench
programs=("$@")

if [ "${KX_BENCH_NOBUILD:-0}" != 1 ]; then
  bash scripts/deps.sh
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kestrine-ccache}
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  cmake -S . -B $BUILD -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_BENCH=ON >/dev/null
fi
# Every benchmark program the build defines (kx_bench names them bench_* or *_bench).
if [ ${#programs[@]} -eq 0 ]; then
  mapfile -t programs < <(ninja -C $BUILD -t targets all | grep -oE '^(bench_[a-z0-9_]+|[a-z0-9_]+_bench): phony' |
                          cut -d: -f1 | grep -v '^cmake_' | sort -u)
fi
if [ "${KX_BENCH_NOBUILD:-0}" != 1 ]; then
  cmake --build $BUILD -j "${JOBS:-$(nproc)}" --target "${programs[@]}"
fi

mkdir -p "$LOGS"
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
failed=()
for p in "${programs[@]}"; do
  if [ ! -x "$BUILD/bin/$p" ]; then
    echo "-- $p: not built" >&2
    failed+=("$p")
    continue
  fi
  echo "-- $p (log: $LOGS/$p.log)" >&2
  if ! "$BUILD/bin/$p" >"$LOGS/$p.log" 2>&1; then
    echo "   $p failed; see its log" >&2
    failed+=("$p")
  fi
  grep -o 'FIGURE .*' "$LOGS/$p.log" | sed "s/^FIGURE /$p|/" >>"$figures" || true
done

echo
echo "| Program | Figure | Ours against the reference | Ratio | Goal | Met | How taken |"
echo "|---|---|---|---|---|---|---|"
unmet=0
while IFS='|' read -r program figure measured value goal met how; do
  echo "| $program | $figure | $measured | $value | $goal | $met | $how |"
  [ "$met" = met ] || unmet=$((unmet + 1))
done <"$figures"
echo
echo "$(wc -l <"$figures") figures, $unmet not met; machine load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
[ ${#failed[@]} -eq 0 ] || { echo "programs that failed or were missing: ${failed[*]}"; exit 1; }
