#!/bin/sh
# Installs everything velk-layview needs to build and test, from Debian's
# archive and the npm registry. Safe to run repeatedly; needs root for apt.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  clang-format libcli11-dev libre2-dev libpugixml-dev libgsf-1-dev
  libcpp-httplib-dev libssl-dev nlohmann-json3-dev libgtest-dev libgmock-dev
  kicad-demos chromium nodejs npm python3"
# The static archives libgsf's GLib stack is linked from (cmake/StaticDeps.cmake).
PACKAGES="$PACKAGES libglib2.0-dev libpcre2-dev libffi-dev zlib1g-dev libbz2-dev
  libxml2-dev"
# KiCad itself backs the layer-export service used by one integration test.
PACKAGES="$PACKAGES kicad"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
    || missing="$missing $p"
done
# Node may come from elsewhere than Debian's nodejs package; keep it.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  missing=$(echo "$missing" | tr ' ' '\n' | grep -v -x -e nodejs -e npm | tr '\n' ' ')
fi
if [ -n "$(echo "$missing" | tr -d ' ')" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq \
    --no-install-recommends $missing
fi

# Browser tests: playwright-core only (never a downloaded browser).
if [ -f package.json ]; then
  if [ -f package-lock.json ]; then npm ci --no-audit --no-fund --silent
  else npm install --no-audit --no-fund --silent; fi
fi
