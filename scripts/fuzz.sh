#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz preset, clang with address and undefined-behaviour
# sanitizers) and runs them all at once, each for ORVELLE_FUZZ_SECONDS (default 20) from its
# committed seed corpus. Prints each target's executions per second; fails when any target
# finds a fault (the input that shows it is kept in build/fuzz/runs/<target>/).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
jobs="${ORVELLE_JOBS:-$(nproc)}"
seconds="${ORVELLE_FUZZ_SECONDS:-20}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

targets=(ArenaSnapshot ArenaCatalog SpellCatalog LoadoutWire PrefsFile NetWire NetHostPacket NetClientPacket AudioClip RequestReader RelayWire ControlLine)
runs=build/fuzz/runs
rm -rf "$runs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$runs/$t/corpus"
  # New inputs go to the run's own corpus; the committed seeds are only read.
  extra=()
  # The packet targets keep one running session across inputs, so memory held between inputs is
  # state, not a leak (the sanitizer pass replays their corpus with leak checks on).
  case "$t" in NetHostPacket | NetClientPacket) extra=(-detect_leaks=0) ;; esac
  build/fuzz/bin/fuzz_"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${extra[@]}" \
    -artifact_prefix="$runs/$t/" "$runs/$t/corpus" "fuzz/corpus/$t" >"$runs/$t/log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "fuzz_${targets[$i]} found a fault:"
    tail -n 60 "$runs/${targets[$i]}/log"
  fi
done
for t in "${targets[@]}"; do
  runsDone=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$runs/$t/log" | grep -o '[0-9]*$' || echo 0)
  perSecond=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$runs/$t/log" | grep -o '[0-9]*$' || echo 0)
  printf 'fuzz_%-14s %10s runs  %8s exec/s\n' "$t" "$runsDone" "$perSecond"
done
exit "$failed"
