#!/bin/sh
# Installs, builds and renders the bundled example board to out/.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build
mkdir -p out
build/src/main/velk-layview render --file examples/demo-board.kicad_pcb \
  --out out/demo-board.svg --meta
build/src/main/velk-layview embed --file examples/demo-board.kicad_pcb \
  --out out/demo-board.pcbview.html
