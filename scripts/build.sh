#!/bin/sh
# Configures and builds into build/ (or the directory given as $1, with any
# further arguments passed to cmake).
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build}
[ $# -gt 0 ] && shift
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
ninja -C "$dir"
