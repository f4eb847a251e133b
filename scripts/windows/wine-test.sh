#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest (the build's emulator) and exits
# with its exit code.
#
# Under Wine 8 a test whose window station held a TCP connection (window.tst_chart_window,
# tst_connection_window, tst_mainwindow) ends as a Windows process (QtTest has printed
# its totals, every DLL has had its PROCESS_DETACH), and then Wine's loader waits for a
# reply of the wineserver that never comes, until CTest's timeout. So once QtTest has
# said it finished, a program that has not gone within a few seconds is taken as ended,
# with the exit code QtTest gives (the number of failures, at most 127), and its Wine
# process is ended.
set -uo pipefail

log=$(mktemp)
# The output goes to CTest once the program has ended: a pipe that a process the
# test started inherits would otherwise keep it waiting.
trap 'cat "$log"; rm -f "$log"' EXIT
wine "$@" >"$log" 2>&1 </dev/null &
program=$!
finished_at=
while kill -0 "$program" 2>/dev/null; do
  if [[ -z $finished_at ]] && grep -aq '^\*\*\*\*\*\*\*\*\* Finished testing of ' "$log"; then
    finished_at=$SECONDS
  fi
  if [[ -n $finished_at && $((SECONDS - finished_at)) -ge 5 ]]; then
    failed=$(sed -n 's/^Totals: [0-9]* passed, \([0-9]*\) failed.*/\1/p' "$log" | tail -n 1)
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    echo "wine-test: $1 finished but its Wine process did not end; ended it" >&2
    exit $((${failed:-1} > 127 ? 127 : ${failed:-1}))
  fi
  # Before CTest's own timeout, which would end this script before it has shown
  # what the test printed.
  if [[ $SECONDS -ge ${STATION_WINE_TEST_TIMEOUT:-290} ]]; then
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    echo "wine-test: $1 ran out of time; ended it" >&2
    exit 1
  fi
  sleep 0.2
done
wait "$program"
