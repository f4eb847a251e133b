#!/usr/bin/env bash
# Builds and runs every benchmark (bench/bench_*.cpp) and prints their figures
# (build, or $STATION_BUILD_DIR); the full run takes a good quarter of an hour.
#   scripts/bench.sh            the full figures
#   scripts/bench.sh --smoke    a short run of each, as the test suite makes
# Further arguments go to bench_station (--frames N, --cpu-seconds S, --floors, --dump FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${STATION_BUILD_DIR:-build}
mapfile -t benches < <(cd bench && ls bench_*.cpp | sed 's/\.cpp$//')
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target station station-headless "${benches[@]}"

export QT_QPA_PLATFORM=offscreen
smoke=()
[[ " $* " == *" --smoke "* ]] && smoke=(--smoke)
echo "== $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for bench in "${benches[@]}"; do
  echo "== $bench"
  if [[ $bench == bench_station ]]; then
    "$build/bench/$bench" "$@"
  else
    "$build/bench/$bench" "${smoke[@]}"
  fi
done
