#!/usr/bin/env bash
# Screenshots of the framework's sample window in 936 (simplified) and 950 (traditional Chinese),
# saved under docs/screenshots/. Builds the tool in build/${KX_BUILD_NAME:-screenshots}.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/${KX_BUILD_NAME:-screenshots}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target kx_sample_screenshot -j2
out="$root/docs/screenshots"
mkdir -p "$out"
for charset in 936 950; do
  QT_QPA_PLATFORM=offscreen NELVAR_COMMON_APPDATA="$build/share" \
    "$build/bin/kx_sample_screenshot" "$charset" "$out/sample-window-$charset.png"
  echo "$out/sample-window-$charset.png"
done
