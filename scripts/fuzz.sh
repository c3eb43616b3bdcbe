#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60) from its seed
# corpus in fuzz/corpus/<target>. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# With FUZZ_RUNS=N each target runs N executions instead (the long campaign: FUZZ_RUNS=10000000);
# with both FUZZ_RUNS and SECONDS > 0, a target stops at whichever limit it reaches first.
# FUZZ_TIMEOUT (seconds, default 10) is how long one input may take before it counts as a hang;
# raise it when the campaign runs at low priority on a busy machine.
# Targets: fuzz_tiniplus, fuzz_nviniplus, fuzz_tini, fuzz_tproperties, fuzz_base64 (fuzz/formats);
# fuzz_bankrequest, fuzz_bankhttp, fuzz_bankamount (fuzz/bankhost); fuzz_catalogue (fuzz/catalogue); fuzz_filetext,
# fuzz_filexlsx, fuzz_filexls (fuzz/files).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}; shift || true
bash scripts/deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kestrine-ccache}
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKX_FUZZ=ON -DKX_GUI=OFF -DKX_BENCH=OFF >/dev/null
targets=("$@")
# Named targets are built alone; without names, every target is.
cmake --build build/fuzz -j "$(nproc)" ${targets[@]:+--target "${targets[@]}"}
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(find build/fuzz/bin -maxdepth 1 -name 'fuzz_*' -type f -executable -printf '%f\n' | sort)
fi
for t in "${targets[@]}"; do
  corpus=fuzz/corpus/${t#fuzz_}
  work=build/fuzz/corpus/$t
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -n "$corpus"/* "$work"/ 2>/dev/null || true
  limit=()
  [ -n "${FUZZ_RUNS:-}" ] && limit+=(-runs="$FUZZ_RUNS")
  [ -z "${FUZZ_RUNS:-}" ] || [ "$SECONDS_EACH" -gt 0 ] && limit+=(-max_total_time="$SECONDS_EACH")
  echo "-- $t (${limit[*]})"
  # The whole output stays in build/fuzz/<target>.log; the summary is its last lines.
  build/fuzz/bin/$t "${limit[@]}" -rss_limit_mb=2048 -timeout="${FUZZ_TIMEOUT:-10}" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/$t-" "$work" >"build/fuzz/$t.log" 2>&1 || { tail -n 30 "build/fuzz/$t.log"; exit 1; }
  grep -E '^#[0-9]+[[:space:]]+DONE|^Done |^stat::' "build/fuzz/$t.log"
done
