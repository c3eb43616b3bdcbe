#!/usr/bin/env bash
# Screenshots of two detail-query windows with data, each after pressing its query button:
# receivables (command 15) and associated limits (command 10). The receivables window opens on
# the last 30 days, where only the large seed has invoices, so it gets a large store of its own.
# Builds the client, the module and the libraries the client loads in build/main (or in
# build/$KX_BUILD_NAME), and saves docs/screenshots/query-receivables.png and
# docs/screenshots/query-associated-limits.png.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/${KX_BUILD_NAME:-main}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2 --target nelvar-client kestrine \
  nvhostctx nvbanklink nvcommon nvbase nvcom nvcrypt nvprint

# A fresh demo bank and user data folder for this run only.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen
export NELVAR_COMMON_APPDATA="$build/share"
export XDG_DATA_HOME="$tmp/data"
mkdir -p "$XDG_DATA_HOME"

out="$root/docs/screenshots"
mkdir -p "$out"
shoot() {
  local seed=$1 command=$2 file=$3
  NVBANK_SEED=$seed "$build/bin/nelvar-client" --user operator --password demo --bank "embedded:$tmp/$seed.db" \
    --module "$build/lib/libkestrine.so" --open "$command" --click btnQry \
    --screenshot "$out/$file" -platform offscreen
  echo "$out/$file"
}
shoot large 15 query-receivables.png
shoot demo 10 query-associated-limits.png
