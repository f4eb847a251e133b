#!/usr/bin/env bash
# The Windows build's tests under Wine: builds what is missing (scripts/build-windows.sh),
# runs the suite's tests through CTest in a Wine prefix of the build's own, then the
# installer: a silent install, `station.exe --version` and a headless station against
# the simulator from the installed folder, a silent uninstall.
#
#   scripts/test-windows.sh
#
# STATION_WINDOWS_BUILD_DIR   the Windows build (default: build-windows)
# STATION_BUILD_DIR           the Linux build whose simulator is the installed station's
#                             peer (default: build; without it the Windows one under Wine)
# STATION_WINDOWS_TEST_JOBS   tests at once (default: the cores, at most 4)
# STATION_WINDOWS_CTEST_ARGS  more for ctest (e.g. "-R alarms"); "none" runs only the installer
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/build-windows.sh
source scripts/windows/common.sh
source scripts/windows/cache.sh
source scripts/windows/station.sh
WIN_BUILD=$(realpath -m "${STATION_WINDOWS_BUILD_DIR:-build-windows}")
WIN_PREFIX=$(scripts/build-windows.sh --prefix 2>/dev/null)
win_load_manifest

started=$(date +%s)
export WINEPREFIX=$WIN_BUILD/wine WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH
WINEPATH=$(win_dll_path)
# Wine hands a Windows program QT_* variables only under these names.
export WINEQT_FORCE_STDERR_LOGGING=1 WINEQT_QPA_PLATFORM=offscreen
# The fonts the installed station has, as Windows sees the folder (a test may change
# the current drive's folder). A Russian Windows, as the labs': Qt's system locale and
# the ANSI code page (1251) follow.
export WINEQT_QPA_FONTDIR="Z:$WIN_BUILD/deploy/lib/fonts"
wine_locale=ru_RU.UTF-8
unset DISPLAY WAYLAND_DISPLAY

# A prefix made once: without a display the graphics driver is the null one, or
# every process waits 10 s for an X server.
if [[ ! -f $WINEPREFIX/.station-ready ]]; then
  win_log "preparing the Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.station-ready"
fi
# One wineserver for the whole run: a server the first test started would hold
# ctest's output pipe, and finished tests would wait on it.
wineserver -p 2>/dev/null || true # one already running serves as well
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot >/dev/null 2>&1

# Tests that fail under Wine and are not yet understood, left out so that the rest
# guards the Windows build (scripts/test-windows.sh runs them with
# STATION_WINDOWS_CTEST_ARGS="-R <name>"):
#   e2e.tst_station_blackbox, e2e.tst_station_faults, e2e.tst_station_command_line,
#   e2e.tst_station_one_per_directory, e2e.tst_station_restarts
#       whole stations started by the test: now and then one asked to stop by its event
#       does not end, or its output does not reach the test, so rows fail by turns and
#       the whole runs past CTest's timeout; started from a console they end (the
#       installer's test below)
#   window.tst_store_label         a label's text measured wider with DejaVu offscreen
#   session.tst_connection         a peer that never reads is never full under Wine
#       (100 MB taken), so nothing backs up to be seen
#   report.tst_figures_agree       station-report.exe's rate differs from the window's in
#       the last bits (compared exactly; the same to 6 digits)
known_failing='^(e2e\.tst_station_blackbox|e2e\.tst_station_one_per_directory|e2e\.tst_station_restarts|e2e\.tst_station_faults|e2e\.tst_station_command_line|window\.tst_store_label|session\.tst_connection|report\.tst_figures_agree)$'
jobs=${STATION_WINDOWS_TEST_JOBS:-$(($(nproc) < 4 ? $(nproc) : 4))}
status=0
if [[ ${STATION_WINDOWS_CTEST_ARGS:-} != none ]]; then
  # shellcheck disable=SC2086 # the extra arguments are words
  (cd "$WIN_BUILD" && LC_ALL=$wine_locale ctest --output-on-failure --timeout 300 --parallel "$jobs" \
    ${STATION_WINDOWS_CTEST_ARGS:--E $known_failing}) || status=1
fi
suite_seconds=$(($(date +%s) - started))

# The installer, as an operator would use it.
installer_start=$(date +%s)
installer=$(ls "$WIN_BUILD"/station-*-win64-setup.exe)
work=$(mktemp -d)
cleanup() {
  [[ -n ${sim:-} ]] && kill "$sim" 2>/dev/null
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "installer test: $*" >&2
  status=1
}
drive_c=$WINEPREFIX/drive_c
programs='C:\station-test\Программы'
data='C:\station-test\Данные'
programs_unix=$drive_c/station-test/Программы
data_unix=$drive_c/station-test/Данные
menu_entry=$(find "$drive_c/users" -maxdepth 1 -mindepth 1 -type d ! -name Public | head -n 1)
menu_entry="$menu_entry/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Саморазряд.lnk"
rm -rf "$drive_c/station-test"

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  local end=$(($(date +%s) + seconds))
  until "$@"; do
    [[ $(date +%s) -lt $end ]] || return 1
    sleep 0.5
  done
}

wine "$installer" /S "/DATA=$data" "/D=$programs" >/dev/null 2>&1 || fail "setup /S exited with $?"
[[ -f $programs_unix/station.exe && -f $programs_unix/uninstall.exe ]] || fail "no programs in $programs_unix"
[[ -f $menu_entry ]] || fail "no Start-menu entry $menu_entry"
[[ -d $data_unix ]] || fail "no folder for the station's files $data_unix"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Station' /v DisplayVersion 2>/dev/null |
  grep -q "$(win_station_version)" || fail "not in the list of installed programs"

version=$(wine "$programs_unix/station.exe" --version 2>/dev/null | tr -d '\r')
[[ $version == *"$(win_station_version)"* ]] || fail "station.exe --version said: $version"

# The headless station in the operator's folder, on a running test of the simulator.
address=127.0.93.7
linux_sim=${STATION_BUILD_DIR:-build}/sim/instrument-sim
sim_args=(--address "$address" --port 5003 --speed 600 --start-test 86400)
if [[ -x $linux_sim ]]; then
  "$linux_sim" "${sim_args[@]}" >"$work/sim.log" 2>&1 &
else
  wine "$WIN_BUILD/sim/instrument-sim.exe" "${sim_args[@]}" >"$work/sim.log" 2>&1 &
fi
sim=$!
printf '%s\r\n' "$address" 1 0 1 1 2 0 0 8421504 65280 'results.txt' 1 625 125 25 5 'АКБ-1' |
  iconv -f UTF-8 -t WINDOWS-1251 >"$data_unix/Settings.bin"
wine "$programs_unix/station-headless.exe" --dir "$data" >"$work/headless.log" 2>&1 &
headless=$!
wait_for 60 grep -q 'измерение записано' "$work/headless.log" ||
  fail "the installed headless station logged no measurement: $(tail -n 5 "$work/headless.log")"
kill "$headless" 2>/dev/null || true
wineserver -k 2>/dev/null || true
wait "$headless" 2>/dev/null || true
wineserver -p 2>/dev/null || true # one already running serves as well
grep -q 'связь с прибором есть' "$data_unix/station.log" || fail "no journal in $data_unix"
[[ -s $data_unix/results.txt ]] || fail "no results file in $data_unix"

# `uninstall.exe /S` hands over to a copy of itself and returns at once: wait for it.
wine "$programs_unix/uninstall.exe" /S >/dev/null 2>&1 || fail "uninstall /S exited with $?"
wait_for 60 test ! -e "$programs_unix/station.exe" || fail "station.exe still there after uninstalling"
wait_for 30 test ! -e "$menu_entry" || fail "the Start-menu entry is still there"
wait_for 30 test ! -e "$programs_unix" || fail "the programs' folder is still there: $(ls "$programs_unix")"
[[ -f $data_unix/Settings.bin && -f $data_unix/station.log ]] || fail "uninstalling took the station's files"
installer_seconds=$(($(date +%s) - installer_start))

echo "Windows tests: suite ${suite_seconds} s, installer ${installer_seconds} s ($(du -h "$installer" | cut -f1))"
[[ $status -eq 0 ]] && echo "installer test passed"
cd "$root"
exit "$status"
