#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kestrine-ccache}
# Paths relative to the checkout, so a fresh clone elsewhere reuses what an earlier build cached.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
cmake -S . -B build/main -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/main -j "$(nproc)"
export NELVAR_COMMON_APPDATA=$PWD/build/main/share
if [ -x build/main/bin/nelvar-client ]; then
  exec bash scripts/client.sh "$@"
fi
echo "nvtext canon on a sample transaction:"
build/main/bin/nvtext canon < resources/samples/ntqryfct-answer.txt
