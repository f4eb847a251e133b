#!/usr/bin/env bash
# Installs what the station needs to build, run and test on Debian 12.
# Skips apt-get entirely when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-format
  qt6-base-dev libgsl-dev
  xvfb xauth fonts-dejavu-core dbus-daemon
  qt6-translations-l10n qt6-l10n-tools qt6-tools-dev
  tzdata poppler-utils python3
  libqt6sql6-sqlite libqt6sql6-psql libpq-dev postgresql postgresql-common
  dpkg-dev file help2man lintian desktop-file-utils appstream systemd
  # The lab's page: Qt's HTTP server (whose CMake files want the WebSockets module's),
  # the chart library it serves, systemd's notifications, and a headless Chromium with
  # its WebDriver for the page's tests (openssl makes their certificates).
  qt6-httpserver-dev qt6-websockets-dev libjs-dygraphs libsystemd-dev pkgconf
  chromium chromium-driver openssl
)
if [[ "${STATION_EXTRA_PACKAGES:-}" ]]; then
  read -r -a extra <<<"$STATION_EXTRA_PACKAGES"
  packages+=("${extra[@]}")
fi
# The CSV export's test opens the CSV in LibreOffice Calc; without what it merely
# recommends it is some 80 MB to fetch instead of several hundred.
lean_packages=(libreoffice-calc-nogui)

not_installed() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t missing_lean < <(not_installed "${lean_packages[@]}")
[[ ${#missing[@]} -eq 0 && ${#missing_lean[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Run as root to install: ${missing[*]} ${missing_lean[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "Installing: ${missing[*]} ${missing_lean[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
if [[ ${#missing[@]} -gt 0 ]]; then
  "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
if [[ ${#missing_lean[@]} -gt 0 ]]; then
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing_lean[@]}" >/dev/null
fi
