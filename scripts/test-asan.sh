#!/usr/bin/env bash
# Builds the asan preset (address and undefined-behaviour sanitizers) and runs every test under
# it, except whole-process runs (labels process and e2e). Any sanitizer finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
jobs="${ORVELLE_JOBS:-$(nproc)}"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" ctest --preset asan -j "$jobs" "$@"
fi
ctest --preset asan -j "$jobs" "$@"
