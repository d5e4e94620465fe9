# Shared by the benchmark scripts, sourced from the repository's top.

# bench_build DIR: makes $work (removed on exit), builds velk-layview into
# DIR (build type $BUILD_TYPE, default Release) and sets $bin to it.
bench_build() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
    -DVELK_TESTS=OFF >/dev/null
  if ! ninja -C "$1" velk-layview >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    exit 1
  fi
  bin=$(pwd)/$1/src/main/velk-layview
}

# peak_memory FILE COMMAND...: the peak resident memory of one run of
# COMMAND (which reads FILE) against FILE's size, from /usr/bin/time -v.
peak_memory() {
  file=$1
  shift
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time.log"
  kb=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' \
    "$work/time.log")
  bytes=$(wc -c <"$file")
  awk -v kb="$kb" -v b="$bytes" -v f="$file" 'BEGIN {
    printf "%s: %d bytes, peak RSS %.1f MB = %.1fx the file\n",
      f, b, kb / 1024, kb * 1024 / b }'
}

# times_of COMMAND...: "median min max" wall milliseconds of $runs runs.
times_of() {
  i=0
  : >"$work/times"
  while [ "$i" -lt "$runs" ]; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000)) >>"$work/times"
    i=$((i + 1))
  done
  sort -n "$work/times" | awk '{ t[NR] = $1 } END {
    printf "median %.1f ms  min %.1f ms  max %.1f ms\n",
      t[int((NR + 1) / 2)] / 1000, t[1] / 1000, t[NR] / 1000 }'
}

# compare_renders FILE_A FILE_B: `render` of each, $runs times. With
# Debian's hyperfine the two in turn, their medians and the ratio A/B (its
# figures stay in $work/times.json, A first); otherwise one after the other.
compare_renders() {
  if command -v hyperfine >/dev/null 2>&1; then
    hyperfine -N -w 3 -r "$runs" --export-json "$work/times.json" \
      "$bin render --file $1 --out $work/a.svg" \
      "$bin render --file $2 --out $work/b.svg" >/dev/null
    python3 bench/median_times.py "$work/times.json"
  else
    printf '%s: ' "$1"
    times_of "$bin" render --file "$1" --out "$work/a.svg"
    printf '%s: ' "$2"
    times_of "$bin" render --file "$2" --out "$work/b.svg"
  fi
}
