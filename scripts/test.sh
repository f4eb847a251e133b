#!/usr/bin/env bash
# The whole test suite: install what is missing, check the formatting, build with
# warnings as errors, run every test through CTest. Then, where the Windows libraries
# have been built (scripts/build-windows.sh), the Windows build and its tests under
# Wine (scripts/test-windows.sh); without them that part is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
build_dir=${STATION_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_WERROR=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
cd "$build_dir"
# In parallel, but the whole stations and the benchmarks one at a time (RUN_SERIAL).
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 --parallel "$(nproc)"
cd - >/dev/null

if scripts/build-windows.sh --cached; then
  STATION_BUILD_DIR=$build_dir scripts/test-windows.sh
else
  echo "Windows build left out: no cache of the Windows libraries (scripts/build-windows.sh makes it)"
fi
