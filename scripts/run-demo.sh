#!/usr/bin/env bash
# From nothing to the station window, connected to the bundled instrument
# simulator on loopback, working in ./demo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh --target station instrument-sim station-access-code
root=$PWD
build=$root/${STATION_BUILD_DIR:-build}

mkdir -p demo
if [[ ! -f demo/Settings.bin ]]; then
  # address, auto-connect, range, end voltage, end time, unit, points, three colours,
  # results file, page, four coefficients, Object name
  printf '%s\r\n' 127.0.0.1 1 0 1 1 2 0 0 8421504 65280 '' 1 625 125 25 5 'Demo cell' >demo/Settings.bin
fi

"$build/sim/instrument-sim" --address 127.0.0.1 --port 5003 --speed "${SIM_SPEED:-600}" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT

cd demo
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: the station runs on a virtual X server (xvfb-run)."
  xvfb-run -a "$build/src/station"
else
  "$build/src/station"
fi
