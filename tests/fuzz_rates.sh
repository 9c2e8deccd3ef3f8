#!/usr/bin/env bash
# Inputs per second of every fuzzer, one core each, for the given time over a
# working copy of its corpus. Given several fuzz builds (say one of an older
# commit), all of their fuzzers run at once, so the figures stand side by side
# under the same load. Prints one line per build and fuzzer.
# With -a, the fuzzers run one after another instead, each alone on the
# machine. With -g, each corpus is first grown for that long, unmeasured, by
# the first build that has the fuzzer, and every build's run starts from the
# grown one: the rate of a long run, whose inputs are those of a grown corpus.
# Beside libFuzzer's own rate (inputs over the time since it started) stands
# the rate per second of processor time the fuzzer had: the rate per core,
# whatever else the machine was running.
#   tests/fuzz_rates.sh [-a] [-g GROW_SECONDS] SECONDS BUILD_DIR [BUILD_DIR...]
set -euo pipefail
usage="usage: tests/fuzz_rates.sh [-a] [-g GROW_SECONDS] SECONDS BUILD_DIR [BUILD_DIR...]"
alone=0
grow=0
while [ "${1:-}" = -a ] || [ "${1:-}" = -g ]; do
  if [ "$1" = -a ]; then
    alone=1
    shift
  else
    grow=${2:?$usage}
    shift 2
  fi
done
seconds=${1:?$usage}
shift
(($# >= 1)) || set -- build/fuzz
for build in "$@"; do
  [ -s "$build/fuzzers.txt" ] || { echo "no $build/fuzzers.txt: build the fuzz preset first" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A start_corpus=()
if ((grow > 0)); then
  for build in "$@"; do
    while read -r name binary corpus; do
      [ -n "${start_corpus[$name]:-}" ] && continue
      grown="$work/grown-$name"
      mkdir -p "$grown"
      [ -n "$corpus" ] && cp -r "$corpus"/. "$grown"/
      "$binary" -seed=2 -max_total_time="$grow" -timeout=10 -artifact_prefix="$grown-" \
        "$grown" >"$grown.log" 2>&1 &
      start_corpus[$name]=$grown
    done <"$build/fuzzers.txt"
  done
  wait
fi
runs=()
build_index=0
for build in "$@"; do
  while read -r name binary corpus; do
    run="$work/$build_index-$name"
    mkdir -p "$run/corpus"
    corpus=${start_corpus[$name]:-$corpus}
    [ -n "$corpus" ] && cp -r "$corpus"/. "$run/corpus"/
    (
      TIMEFORMAT='%U %S'
      time "$binary" -seed=1 -max_total_time="$seconds" -timeout=10 -artifact_prefix="$run/" \
        "$run/corpus" >"$run/log" 2>&1
    ) 2>"$run/cpu" &
    ((alone)) && wait
    runs+=("$build $name $run")
  done <"$build/fuzzers.txt"
  build_index=$((build_index + 1))
done
wait
for entry in "${runs[@]}"; do
  read -r build name run <<<"$entry"
  # A fuzzer that stopped before its first figure (a crash) shows "?".
  rate=$(grep -oE 'exec/s: [0-9]+' "$run/log" | tail -1 | cut -d' ' -f2) || true
  inputs=$(grep -oE '^#[0-9]+' "$run/log" | tail -1 | tr -d '#') || true
  per_cpu=$(awk -v n="${inputs:-0}" '{ t = $1 + $2; if (t > 0 && n > 0) printf "%d", n / t }' \
    "$run/cpu")
  printf '%-24s %-22s %8s inputs/s %8s per processor second\n' "$build" "$name" \
    "${rate:-?}" "${per_cpu:-?}"
done
