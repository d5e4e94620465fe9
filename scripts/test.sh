#!/bin/sh
# Installs, builds and runs every test: the unit, command-line, server and
# browser tests in a normal build, the unit tests again under address and
# undefined-behaviour sanitizers, and each fuzz target for a bounded time.
set -eu
cd "$(dirname "$0")/.."
# The port-forward registration must never leave this machine in tests.
export VELK_PORT_FORWARD_HOST=127.0.0.1
FUZZ_SECONDS=${FUZZ_SECONDS:-60}

./scripts/setup.sh

# Style: every C++ file as clang-format (the repository's .clang-format) writes it.
unformatted=$(git ls-files '*.cpp' '*.h' | while read -r f; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"
done)
if [ -n "$unformatted" ]; then
  echo "not clang-formatted (run clang-format -i on them):" >&2
  echo "$unformatted" >&2
  exit 1
fi

./scripts/build.sh build
ctest --test-dir build --output-on-failure -j2

./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVELK_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j2 -LE browser

if [ "$FUZZ_SECONDS" -gt 0 ]; then
  CC=clang CXX=clang++ ./scripts/build.sh build-fuzz -DVELK_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
  for target in build-fuzz/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="fuzz/corpus/${name%_fuzz}"
    work=$(mktemp -d)
    mkdir -p "$work/corpus"
    echo "fuzzing $name for ${FUZZ_SECONDS}s"
    log="$work/log"
    if ! "$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 \
        -max_len=262144 -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$corpus" >"$log" 2>&1; then
      tail -n 60 "$log"
      echo "fuzz target $name failed" >&2
      exit 1
    fi
    tail -n 8 "$log"
    rm -rf "$work"
  done
fi
echo "all tests passed"
