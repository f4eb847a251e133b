#!/usr/bin/env bash
# Fuzzes the receive path, the settings reader and the chart model's line reader
# with libFuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer), each for
# FUZZ_SECONDS (default 60), starting from the seeds in fuzz/corpus/<kind> (the
# growing corpus stays in build-fuzz/corpus). A failing input is saved under fuzz/regressions/<kind>, which the test suite replays.
#   scripts/fuzz.sh [receive|chart|settings ...]
set -euo pipefail
cd "$(dirname "$0")/.."
STATION_EXTRA_PACKAGES="clang libclang-rt-14-dev" scripts/install-deps.sh
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSTATION_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
kinds=("$@")
[[ ${#kinds[@]} -gt 0 ]] || kinds=(receive chart settings)
cmake --build "$build" -j"$(nproc)" --target "${kinds[@]/#/fuzz_}"

status=0
for kind in "${kinds[@]}"; do
  mkdir -p "$build/corpus/$kind" "fuzz/regressions/$kind"
  echo "== fuzz_$kind for ${FUZZ_SECONDS:-60} s"
  if ! "$build/fuzz/fuzz_$kind" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=10 -max_len=65536 \
      -artifact_prefix="fuzz/regressions/$kind/" "$build/corpus/$kind" "fuzz/corpus/$kind"; then
    echo "fuzz_$kind found a failing input; it is kept in fuzz/regressions/$kind" >&2
    status=1
  fi
done
exit $status
