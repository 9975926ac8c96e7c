#!/usr/bin/env bash
# Installs the Debian packages the build needs, when some are missing.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libdeflate-dev liblzma-dev libcurl4-openssl-dev libssl-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-webengine-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-arphic-uming qt6-translations-l10n
  dpkg-dev file desktop-file-utils appstream man-db
)
if [ "${CI:-}" = "true" ] || [ "${WEXUR_WITH_CLANG:-}" = "1" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
