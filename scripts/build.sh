#!/usr/bin/env bash
# Configures and builds into ./build (or $STATION_BUILD_DIR); arguments go to the
# build step, e.g. --target station.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${STATION_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j"$(nproc)" "$@"
