#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan, or $STATION_ASAN_BUILD_DIR) and run offscreen through CTest.
# Reports, also those of the station and simulator processes that tests start, are
# written to <build>/sanitizer-reports; any report fails the run.
#   scripts/sanitize-tests.sh [ctest arguments, e.g. -R link]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh
build=${STATION_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

reports=$root/$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:log_path=$reports/asan"
# Leaks of Qt or system libraries that are not ours, should a platform show any:
# one "leak:<library or function>" a line in tests/sanitizer-suppressions.txt.
if [[ -f tests/sanitizer-suppressions.txt ]]; then
  export LSAN_OPTIONS="suppressions=$root/tests/sanitizer-suppressions.txt:print_suppressions=0"
fi
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"

status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 "$@") || status=1
shopt -s nullglob
found=("$reports"/*)
if [[ ${#found[@]} -gt 0 ]]; then
  echo "== ${#found[@]} sanitizer report(s):" >&2
  for report in "${found[@]}"; do
    echo "-- $report" >&2
    cat "$report" >&2
  done
  status=1
fi
[[ $status -eq 0 ]] && echo "sanitized test suite: clean"
exit $status
