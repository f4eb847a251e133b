#!/usr/bin/env bash
# Builds and runs every benchmark and prints their figures (build, or $STATION_BUILD_DIR).
#   scripts/bench.sh            the full figures, about eight minutes (the store's listing fills two
#                               databases with ten million measurements each)
#   scripts/bench.sh --smoke    a short run of the station's figures, for CI
# Further arguments go to bench_station (--frames N, --cpu-seconds S, --floors, --dump FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${STATION_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target station bench_heart bench_chart_widget bench_access_code bench_station bench_store

export QT_QPA_PLATFORM=offscreen
echo "== $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== bench_heart"
"$build/bench/bench_heart"
echo "== bench_chart_widget"
"$build/bench/bench_chart_widget"
echo "== bench_access_code"
"$build/bench/bench_access_code"
echo "== bench_station"
"$build/bench/bench_station" "$@"
echo "== bench_store"
if [[ " $* " == *" --smoke "* ]]; then "$build/bench/bench_store" --smoke; else "$build/bench/bench_store"; fi
