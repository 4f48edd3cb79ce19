#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

# Rendering tests need a display: software GL under Xvfb when none is set.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" ctest --test-dir build/release --output-on-failure -j "$(nproc)" "$@"
fi
ctest --test-dir build/release --output-on-failure -j "$(nproc)" "$@"
