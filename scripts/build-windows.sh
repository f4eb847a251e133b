#!/usr/bin/env bash
# Cross-builds for 64-bit Windows on Debian 12 with Debian's MinGW-w64.
#
#   scripts/build-windows.sh            # installs what is missing, builds the cache once,
#                                       # then the station, its folder and its installer
#   scripts/build-windows.sh --prefix   # only the cache, then prints its folder
#   scripts/build-windows.sh --cached   # installs and builds nothing: whether the cache of
#                                       # the current versions is there (exit 0) or not (1)
#
# Qt (qtbase), GSL, SQLite and libpq are built from Debian's source packages into
# /var/cache/station-windows/<versions>/ (STATION_WINDOWS_CACHE sets another root);
# scripts/windows/cache.sh describes the layout. The first run takes about 28 minutes
# on 2 cores (qtbase 23 of them), a run that finds the cache two seconds. The station
# is built with cmake/toolchain-mingw-w64-x86_64.cmake in build-windows/ (programs and
# tests), deployed into build-windows/deploy/ and packed into
# build-windows/station-<version>-win64-setup.exe (scripts/windows/station.sh).
# scripts/test-windows.sh runs the tests and the installer under Wine.
#
# STATION_WINDOWS_BUILD_DIR   the station's build folder (default: build-windows)
# STATION_WINDOWS_JOBS   parallel jobs of the build (default: the cores, at most 8)
# STATION_WINDOWS_KEEP_WORK=1   keeps the unpacked sources and build folders
set -euo pipefail
cd "$(dirname "$0")/.."

print_prefix=
check_only=
case ${1:-} in
  '') ;;
  --prefix) print_prefix=1 ;;
  --cached) check_only=1 ;;
  -h | --help)
    sed -n '2,/^set -e/{/^set -e/d;s/^# \{0,1\}//;p}' "$0"
    exit 0
    ;;
  *)
    echo "build-windows: unknown option $1 (see --help)" >&2
    exit 2
    ;;
esac

source scripts/windows/common.sh
source scripts/windows/deps.sh
source scripts/windows/cache.sh
source scripts/windows/station.sh
WIN_TOOLCHAIN=$PWD/cmake/toolchain-mingw-w64-x86_64.cmake
WIN_BUILD=$(realpath -m "${STATION_WINDOWS_BUILD_DIR:-build-windows}")

if [[ $check_only ]]; then
  command -v "$WIN_CC" >/dev/null && command -v wine >/dev/null || exit 1
  (win_cache_key && [[ -f $WIN_PREFIX/manifest.env ]]) 2>/dev/null
  exit
fi

win_install_deps

if [[ ! -d $WIN_CACHE_ROOT ]]; then
  win_as_root mkdir -p "$WIN_CACHE_ROOT"
  win_as_root chown "$(id -u):$(id -g)" "$WIN_CACHE_ROOT"
fi
# One build of the cache at a time; a second run waits and then finds it.
exec 9>"$WIN_CACHE_ROOT/.lock"
flock 9

win_cache_ensure
exec 9>&-

if [[ $print_prefix ]]; then
  echo "$WIN_PREFIX"
  exit 0
fi
win_load_manifest
start=$(date +%s)
win_build_station
win_deploy
win_make_installer
win_log "station built, deployed and packed in $(($(date +%s) - start)) s"
