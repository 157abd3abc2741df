#!/usr/bin/env bash
# Brings a fresh Debian 12 machine to a full build: the apt packages, then the page's npm
# packages. Packages already installed are not downloaded again. Runs as root without prompts.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config googletest libgtest-dev libgmock-dev
  nlohmann-json3-dev libsqlite3-dev libzip-dev libargon2-dev argon2 libssl-dev
  libpcre2-dev libicu-dev libcairo2-dev libfreetype-dev libfontconfig-dev
  libstb-dev libwebp-dev libspng-dev libzstd-dev liblzma-dev libbz2-dev zlib1g-dev
  libbrotli-dev libfmt-dev sqlite3
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  xvfb xauth openbox xdotool x11-utils poppler-utils fonts-wqy-microhei xdg-utils
  zip unzip 7zip
  desktop-file-utils appstream librsvg2-bin dpkg-dev dbus
  clang-16 libclang-rt-16-dev
  nodejs npm
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# node and npm may come from outside Debian on this machine; a working node is enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # With recommends, as on the machines this was tried on: WebKit's drawing under Xvfb uses
  # Mesa's software renderer (libgl1-mesa-dri), which WebKit only recommends.
  apt-get install -y -qq "${missing[@]}"
fi

if [[ -f ui/package-lock.json ]]; then
  (cd ui && npm ci --no-audit --no-fund)
fi
if [[ -f tests/e2e/package-lock.json ]]; then
  (cd tests/e2e && npm ci --no-audit --no-fund)
fi
