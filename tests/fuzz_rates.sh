#!/usr/bin/env bash
# Inputs per second of every fuzzer, one core each, for the given time over a
# working copy of its corpus. Given several fuzz builds (say one of an older
# commit), all of their fuzzers run at once, so the figures stand side by side
# under the same load. Prints one line per build and fuzzer.
#   tests/fuzz_rates.sh SECONDS BUILD_DIR [BUILD_DIR...]
set -euo pipefail
seconds=${1:?usage: tests/fuzz_rates.sh SECONDS BUILD_DIR [BUILD_DIR...]}
shift
(($# >= 1)) || set -- build/fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=()
build_index=0
for build in "$@"; do
  list="$build/fuzzers.txt"
  [ -s "$list" ] || { echo "no $list: build the fuzz preset first" >&2; exit 2; }
  while read -r name binary corpus; do
    run="$work/$build_index-$name"
    mkdir -p "$run/corpus"
    [ -n "$corpus" ] && cp -r "$corpus"/. "$run/corpus"/
    "$binary" -seed=1 -max_total_time="$seconds" -timeout=10 -artifact_prefix="$run/" \
      "$run/corpus" >"$run/log" 2>&1 &
    runs+=("$build $name $run")
  done <"$list"
  build_index=$((build_index + 1))
done
wait
for entry in "${runs[@]}"; do
  read -r build name run <<<"$entry"
  rate=$(grep -oE 'exec/s: [0-9]+' "$run/log" | tail -1 | cut -d' ' -f2)
  printf '%-24s %-22s %8s inputs/s\n' "$build" "$name" "${rate:-?}"
done
