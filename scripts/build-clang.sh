#!/usr/bin/env bash
# Builds the libraries, the programs, the tests and the benchmarks with clang++
# and warnings as errors, in build-clang (or $STATION_CLANG_BUILD_DIR), to keep the
# tree warning-free under both compilers. Runs nothing; the package is not made.
#   scripts/build-clang.sh [build arguments, e.g. --target station]
set -euo pipefail
cd "$(dirname "$0")/.."
STATION_EXTRA_PACKAGES="clang" scripts/install-deps.sh
build=${STATION_CLANG_BUILD_DIR:-build-clang}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSTATION_WERROR=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j"${STATION_JOBS:-$(nproc)}" "$@"
