#!/usr/bin/env bash
# Builds the Debian package station_<version>_<arch>.deb into <build>/package
# (build, or $STATION_BUILD_DIR) and prints its path. The version is the project's
# version in CMakeLists.txt. Install it with
#   sudo apt install ./build/package/station_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${STATION_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target package_contents
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
setting() { sed -n "s/^set($1 \"\(.*\)\")\$/\1/p" "$build/CPackConfig.cmake"; }
echo "$PWD/$build/package/station_$(setting CPACK_PACKAGE_VERSION)_$(setting CPACK_DEBIAN_PACKAGE_ARCHITECTURE).deb"
