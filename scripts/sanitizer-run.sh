#!/usr/bin/env bash
# Starts one test program of the asan preset (its CMAKE_CROSSCOMPILING_EMULATOR). The software GL
# driver is unloaded before the leak check runs, so whatever it still holds would show as leaks
# of an unknown module that no suppression can name. Loading it up front, after the sanitizer
# runtime (which must come first), keeps it mapped to the end; its leaks, if any, then carry its
# name and scripts/lsan.supp covers them.
runtime=$(gcc -print-file-name=libasan.so)
driver=/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so
if [ -f "$runtime" ] && [ -f "$driver" ]; then
  export LD_PRELOAD="$runtime $driver${LD_PRELOAD:+ $LD_PRELOAD}"
fi
exec "$@"
