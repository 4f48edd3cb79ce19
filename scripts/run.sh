#!/usr/bin/env bash
# Installs what is missing, builds the release preset and starts the game.
#   --local-services  also start orvelle-services on 127.0.0.1 (port ORVELLE_LOCAL_SERVICES_PORT,
#                     8787 by default, its relay on the next port) unless one already answers
#                     there, and point the game at it; run it again for a second player on the
#                     same server. Only a server this script started is stopped when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."

local_services=0
args=()
for arg in "$@"; do
  if [ "$arg" = "--local-services" ]; then local_services=1; else args+=("$arg"); fi
done

bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

if [ "$local_services" = 0 ]; then
  exec build/release/bin/orvelle-skorrun "${args[@]}"
fi

port="${ORVELLE_LOCAL_SERVICES_PORT:-8787}"
case "$port" in
  ''|*[!0-9]*) echo "ORVELLE_LOCAL_SERVICES_PORT must be a port number" >&2; exit 2 ;;
esac
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

server=""
stop_server() { if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi; }
trap stop_server EXIT
if ! answers; then
  build/release/bin/orvelle-services --listen "127.0.0.1:$port" --relay-listen "127.0.0.1:$((port + 1))" \
    >build/release/local-services.log 2>&1 &
  server=$!
  for _ in $(seq 50); do answers && break; sleep 0.1; done
  if ! answers; then
    echo "orvelle-services did not start; see build/release/local-services.log" >&2
    exit 1
  fi
fi
build/release/bin/orvelle-skorrun --services-url "http://127.0.0.1:$port" "${args[@]}"
