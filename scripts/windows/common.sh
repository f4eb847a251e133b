# shellcheck shell=bash
# shellcheck disable=SC2034 # the variables are for the scripts that source this
# Shared by the steps of scripts/build-windows.sh: where things go, how they are
# reported, how root is reached.

# The triplet of Debian's MinGW-w64; the -posix compilers are the ones Qt 6 can use
# (the plain x86_64-w64-mingw32-g++ alternative defaults to the win32 thread model).
WIN_TRIPLET=x86_64-w64-mingw32
WIN_CC=$WIN_TRIPLET-gcc-posix

# Everything built lives under this root, one folder per set of source versions.
WIN_CACHE_ROOT=${STATION_WINDOWS_CACHE:-/var/cache/station-windows}
# Bumped whenever the way the cache is built changes, so an old cache is not taken
# for a new one.
WIN_RECIPE=1

WIN_JOBS=${STATION_WINDOWS_JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}

win_log() { printf '%s %s\n' "$(date +%H:%M:%S)" "$*" >&2; }
win_die() {
  printf 'build-windows: %s\n' "$*" >&2
  exit 1
}

win_sudo=()
if [[ $(id -u) -ne 0 ]]; then
  win_sudo=(sudo)
fi
win_as_root() {
  if [[ ${#win_sudo[@]} -gt 0 ]] && ! command -v sudo >/dev/null; then
    win_die "run as root (or install sudo) to: $*"
  fi
  "${win_sudo[@]}" "$@"
}

# Runs a long step with its output in a log file; the log's tail is shown if it fails.
win_run_logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    win_die "failed: $* (whole log: $log)"
  fi
}
