#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite, then the
# display-free tests again under AddressSanitizer + UndefinedBehaviorSanitizer, then a short
# run of every fuzz target. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}

bash scripts/deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kestrine-ccache}
# Paths relative to the checkout, so a fresh clone elsewhere reuses what an earlier build cached.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
ccache --max-size=5G >/dev/null 2>&1 || true

echo "== build"
cmake -S . -B build/main -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/main -j "$JOBS"
echo "== tests"
(cd build/main && ctest -j "$JOBS" --output-on-failure)

if [ "${KX_SKIP_ASAN:-0}" != 1 ]; then
  echo "== sanitizer tests (no display needed)"
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_GUI=OFF -DKX_BENCH=OFF >/dev/null
  cmake --build build/asan -j "$JOBS"
  (cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest -j "$JOBS" -L core --output-on-failure)
fi

if [ "${KX_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== short fuzz runs"
  bash scripts/fuzz.sh 20
fi
echo "== all tests passed"
