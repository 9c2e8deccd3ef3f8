#!/usr/bin/env bash
# Runs every fuzzer of the fuzz build at once for the given time, the cores
# shared out among them (libFuzzer's fork mode), each over a working copy of
# its corpus. Prints each fuzzer's last figures; a crashing input is kept as
# build/fuzz/fuzz_all/<fuzzer>/crash-* and makes the exit status 1.
#   cmake --preset fuzz && cmake --build --preset fuzz
#   tests/fuzz_all.sh SECONDS [CORES] [BUILD_DIR]
set -euo pipefail
seconds=${1:?usage: tests/fuzz_all.sh SECONDS [CORES] [BUILD_DIR]}
cores=${2:-$(nproc)}
build=${3:-build/fuzz}
list="$build/fuzzers.txt"
[ -s "$list" ] || { echo "no $list: build the fuzz preset first" >&2; exit 2; }
count=$(wc -l <"$list")
out="$build/fuzz_all"
mkdir -p "$out"
pids=()
index=0
while read -r name binary corpus; do
  # Every core busy: the cores left over go one each to the first fuzzers.
  workers=$((cores / count + (index < cores % count ? 1 : 0)))
  ((workers >= 1)) || workers=1
  index=$((index + 1))
  mkdir -p "$out/$name/corpus"
  seeds=()
  [ -n "$corpus" ] && seeds=("$corpus")
  "$binary" -fork="$workers" -max_total_time="$seconds" -timeout=10 \
    -artifact_prefix="$out/$name/" "$out/$name/corpus" "${seeds[@]}" >"$out/$name.log" 2>&1 &
  pids+=($!)
done <"$list"
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
while read -r name _; do
  printf '%-22s %s\n' "$name" "$(grep -E '^#[0-9]+' "$out/$name.log" | tail -1)"
  if compgen -G "$out/$name/crash-*" >/dev/null; then
    echo "  crash: $(ls "$out/$name"/crash-* | head -1)"
    failed=1
  fi
done <"$list"
exit "$failed"
