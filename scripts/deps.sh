#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the screenshots need.
# Skips apt entirely when everything is already present, so repeated CI runs stay quick.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev sqlite3 libssl-dev openssl libcpp-httplib-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev
  libxlsxwriter-dev libzip-dev libpugixml-dev libfreexl-dev python3-xlwt
  clang libclang-rt-14-dev
  opencc libopencc-dev
  stress
  linux-perf
  fonts-noto-cjk fonts-dejavu-core
  poppler-utils
  qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
