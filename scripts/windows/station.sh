# shellcheck shell=bash
# The station for Windows: cross-built from this tree with the cache's libraries,
# deployed into one folder with everything it needs, and packed by NSIS.
#
# $WIN_BUILD/            the CMake build (programs and tests, run under Wine in place)
# $WIN_BUILD/deploy/     what the installer carries: the programs, the DLLs they load,
#                        Qt's plugins, qt.conf, Qt's Russian texts, DejaVu, the icon
# $WIN_BUILD/station-<version>-win64-setup.exe

WIN_PROGRAMS=(station station-headless station-report station-access-code instrument-sim)
# Qt's plugins the programs load by name: the window on Windows, offscreen for the
# reports and the tests, the SQL drivers of the store, TLS, the native style, images.
WIN_PLUGINS=(
  platforms/qwindows.dll platforms/qoffscreen.dll platforms/qminimal.dll
  sqldrivers/qsqlite.dll sqldrivers/qsqlpsql.dll
  tls/qschannelbackend.dll tls/qcertonlybackend.dll
  styles/qwindowsvistastyle.dll
  imageformats/qico.dll imageformats/qgif.dll imageformats/qjpeg.dll
)

win_load_manifest() {
  # shellcheck disable=SC1091
  source "$WIN_PREFIX/manifest.env"
}

# The folders a Windows program of this build finds its DLLs in, for WINEPATH.
win_dll_path() {
  local dirs=("$WIN_PREFIX/qt/bin" "$WIN_PREFIX/gsl/bin" "$WIN_PREFIX/pq/bin") dll
  for dll in "${WIN_RUNTIME_DLLS[@]}"; do
    dirs+=("$(dirname "$dll")")
  done
  local IFS=';'
  echo "${dirs[*]}"
}

win_build_station() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  win_log "building the station for Windows in $WIN_BUILD"
  mkdir -p "$WIN_BUILD/logs"
  win_run_logged "$WIN_BUILD/logs/configure.log" cmake -S . -B "$WIN_BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DSTATION_WINDOWS_PREFIX="$WIN_PREFIX" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_WERROR=ON "${launcher[@]}" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/windows/wine-test.sh"
  win_run_logged "$WIN_BUILD/logs/build.log" cmake --build "$WIN_BUILD" --parallel "$WIN_JOBS"
}

# The DLLs a PE file imports that are not Windows' own, found in the cache and the
# MinGW runtime; printed as paths, each once, with what they import in turn.
win_imports_of() {
  local -A seen=() available=()
  local queue=("$@") file name found
  local dirs=("$WIN_PREFIX/qt/bin" "$WIN_PREFIX/gsl/bin" "$WIN_PREFIX/pq/bin")
  for file in "${WIN_RUNTIME_DLLS[@]}"; do dirs+=("$(dirname "$file")"); done
  # Windows matches names without regard to case (qsqlpsql.dll imports LIBPQ.dll).
  while read -r file; do
    name=$(basename "$file")
    [[ -n ${available[${name,,}]:-} ]] || available[${name,,}]=$file
  done < <(find "${dirs[@]}" -maxdepth 1 -iname '*.dll')
  while [[ ${#queue[@]} -gt 0 ]]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r name; do
      name=${name,,}
      [[ -n ${seen[$name]:-} ]] && continue
      seen[$name]=1
      # Not there: one of Windows' own (KERNEL32, USER32, ...).
      found=${available[$name]:-}
      [[ $found ]] || continue
      echo "$found"
      queue+=("$found")
    done < <("$WIN_TRIPLET-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
  done
}

win_deploy() {
  local out=$WIN_BUILD/deploy program plugin dll
  rm -rf "$out"
  mkdir -p "$out/plugins" "$out/translations" "$out/lib/fonts"
  local exes=()
  for program in "${WIN_PROGRAMS[@]}"; do
    exes+=("$(find "$WIN_BUILD/src" "$WIN_BUILD/sim" -maxdepth 1 -name "$program.exe" | head -n 1)")
  done
  for program in "${exes[@]}"; do
    [[ -f $program ]] || win_die "not built: $program"
    cp "$program" "$out/"
  done
  for plugin in "${WIN_PLUGINS[@]}"; do
    mkdir -p "$out/plugins/$(dirname "$plugin")"
    cp "$WIN_PREFIX/qt/plugins/$plugin" "$out/plugins/$plugin"
  done
  while read -r dll; do
    cp "$dll" "$out/"
  done < <(win_imports_of "${exes[@]}" "${WIN_PLUGINS[@]/#/$WIN_PREFIX/qt/plugins/}" | sort -u)
  # The debug information stays in the build; the installed files are stripped.
  find "$out" -name '*.exe' -o -name '*.dll' | xargs "$WIN_TRIPLET-strip" --strip-unneeded
  # Qt finds its plugins and translations from here, wherever the folder is.
  printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' >"$out/qt.conf"
  cp "${WIN_TRANSLATIONS[@]}" "$out/translations/"
  # Fonts for the offscreen platform (reports made without a display); the window
  # draws with Windows' own.
  cp "${WIN_FONTS[@]}" "$out/lib/fonts/"
  win_make_icon "$out/station.ico"
  cp LICENSE "$out/LICENSE.txt"
  win_log "deployed: $out ($(du -sh "$out" | cut -f1))"
}

# The menu's icon from the Linux one, at the sizes Windows asks for.
win_make_icon() {
  local ico=$1 work size pngs=()
  work=$(mktemp -d)
  for size in 16 24 32 48 64 256; do
    rsvg-convert -w "$size" -h "$size" packaging/station.svg -o "$work/$size.png"
    pngs+=("$work/$size.png")
  done
  icotool -c -o "$ico" "${pngs[@]}"
  rm -rf "$work"
}

win_station_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WIN_BUILD/CMakeCache.txt"
}

win_make_installer() {
  local version out list
  version=$(win_station_version)
  out=$WIN_BUILD/station-$version-win64-setup.exe
  list=$WIN_BUILD/deploy-files.nsh
  # What the uninstaller removes: exactly the deployed files, then their folders.
  (
    cd "$WIN_BUILD/deploy"
    find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|^|  Delete "$INSTDIR\\|; s|$|"|'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|^|  RMDir "$INSTDIR\\|; s|$|"|'
  ) >"$list"
  win_run_logged "$WIN_BUILD/logs/installer.log" makensis -V2 -INPUTCHARSET UTF8 \
    -DVERSION="$version" -DSOURCE="$WIN_BUILD/deploy" -DSOURCE_LIST="$list" -DOUTFILE="$out" \
    packaging/windows/station.nsi
  win_log "installer: $out ($(du -h "$out" | cut -f1))"
}
