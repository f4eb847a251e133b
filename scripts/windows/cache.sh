# shellcheck shell=bash
# The cache of Windows libraries: Debian's source packages cross-built with MinGW-w64.
#
# $WIN_CACHE_ROOT/<key>/ where <key> names the source versions, e.g.
#   qtbase-6.4.2+dfsg-10_gsl-2.7.1+dfsg-5+deb12u1_sqlite3-3.40.1-2+deb12u2_pq-15.20-0+deb12u1_r1
#     qt/          Qt (qtbase) for x86_64-w64-mingw32: bin/*.dll, plugins/, lib/cmake/,
#                  translations/qtbase_ru.qm; SQLite is built into plugins/sqldrivers/qsqlite.dll
#     gsl/         GSL: bin/libgsl-27.dll, bin/libgslcblas-0.dll, include/, lib/
#     pq/          libpq (no TLS): bin/libpq.dll, include/, lib/
#     logs/        the build logs, compressed
#     manifest.env the versions, the step times and the host files a deployment takes
#                  (MinGW runtime DLLs, fonts); written last: a folder without it is
#                  unfinished, and the next run goes on after its last finished step
# Sources are unpacked and built under $WIN_CACHE_ROOT/.work/<key>, removed afterwards
# unless STATION_WINDOWS_KEEP_WORK=1.

# The newest version apt offers of the source package $1.
win_source_version() {
  local v best=
  while read -r v; do
    if [[ -z $best ]] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done < <(apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p')
  [[ $best ]] || win_die "no version of source package $1"
  echo "$best"
}

win_upstream() { local v=${1#*:}; v=${v%-*}; echo "${v%%+*}"; }

win_cache_key() {
  WIN_V_QT=$(win_source_version qt6-base)
  WIN_V_GSL=$(win_source_version gsl)
  WIN_V_SQLITE=$(win_source_version sqlite3)
  WIN_V_PG=$(win_source_version postgresql-15)
  WIN_V_HOST_QT=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  # Qt's cross build takes moc, rcc and the CMake host packages from the host Qt: the
  # same Qt release, or nothing fits.
  if [[ $(win_upstream "$WIN_V_HOST_QT") != "$(win_upstream "$WIN_V_QT")" ]]; then
    win_die "host Qt $WIN_V_HOST_QT and qt6-base source $WIN_V_QT differ: apt-get install qt6-base-dev"
  fi
  WIN_KEY="qtbase-${WIN_V_QT}_gsl-${WIN_V_GSL}_sqlite3-${WIN_V_SQLITE}_pq-${WIN_V_PG}_r${WIN_RECIPE}"
  WIN_PREFIX=$WIN_CACHE_ROOT/$WIN_KEY
  WIN_WORK=$WIN_CACHE_ROOT/.work/$WIN_KEY
}

# Unpacks source package $1 at version $2 (Debian's patches applied) into the work
# folder and prints where.
win_fetch_source() {
  local pkg=$1 ver=$2 dir=$WIN_WORK/src
  local upstream=${ver#*:}
  upstream=${upstream%-*}
  if [[ ! -d $dir/$pkg-$upstream ]]; then
    mkdir -p "$dir"
    win_log "fetching source $pkg $ver"
    (cd "$dir" && win_run_logged "$dir/$pkg.log" apt-get source -q --only-source "$pkg=$ver")
  fi
  echo "$dir/$pkg-$upstream"
}

win_step_done() { [[ -f $WIN_PREFIX/.done-$1 ]]; }
win_step_mark() { date +%s >"$WIN_PREFIX/.done-$1"; }

# Times a build step: win_timed NAME FUNCTION; the seconds go to the manifest.
declare -A WIN_STEP_SECONDS
win_timed() {
  local name=$1 start
  shift
  if win_step_done "$name"; then
    return 0
  fi
  start=$(date +%s)
  win_log "building $name"
  "$@"
  WIN_STEP_SECONDS[$name]=$(($(date +%s) - start))
  echo "WIN_SECONDS_$name=${WIN_STEP_SECONDS[$name]} WIN_JOBS_$name=$WIN_JOBS" >"$WIN_PREFIX/.seconds-$name"
  win_step_mark "$name"
  win_log "built $name in ${WIN_STEP_SECONDS[$name]} s"
}

# SQLite's amalgamation (sqlite3.c, sqlite3.h), which Qt compiles into its SQLite
# driver; Debian's qtbase has the bundled copy removed.
win_build_sqlite_amalgamation() {
  local src out=$WIN_WORK/sqlite-amalgamation
  src=$(win_fetch_source sqlite3 "$WIN_V_SQLITE")
  mkdir -p "$out"
  (cd "$out" && win_run_logged "$WIN_PREFIX/logs/sqlite3-configure.log" "$src/configure" --disable-tcl)
  win_run_logged "$WIN_PREFIX/logs/sqlite3-make.log" make -C "$out" sqlite3.c
}

win_build_gsl() {
  local src build=$WIN_WORK/gsl-build subdirs
  src=$(win_fetch_source gsl "$WIN_V_GSL")
  rm -rf "$build" "$WIN_PREFIX/gsl"
  mkdir -p "$build"
  (cd "$build" && win_run_logged "$WIN_PREFIX/logs/gsl-configure.log" "$src/configure" \
    --host="$WIN_TRIPLET" CC="$WIN_CC" CFLAGS=-O2 --prefix="$WIN_PREFIX/gsl" --enable-shared --enable-static)
  # The manual needs Sphinx and is not shipped.
  subdirs=$(sed -n 's/^SUBDIRS = //p' "$build/Makefile")
  subdirs=${subdirs% doc}
  win_run_logged "$WIN_PREFIX/logs/gsl-make.log" make -C "$build" -j"$WIN_JOBS" SUBDIRS="$subdirs"
  win_run_logged "$WIN_PREFIX/logs/gsl-install.log" make -C "$build" install SUBDIRS="$subdirs"
}

# libpq alone, without OpenSSL (Debian has no Windows OpenSSL to build against).
win_build_libpq() {
  local src build=$WIN_WORK/pq-build
  src=$(win_fetch_source postgresql-15 "$WIN_V_PG")
  rm -rf "$build" "$WIN_PREFIX/pq"
  mkdir -p "$build"
  (cd "$build" && win_run_logged "$WIN_PREFIX/logs/pq-configure.log" "$src/configure" \
    --host="$WIN_TRIPLET" CC="$WIN_CC" CFLAGS=-O2 --prefix="$WIN_PREFIX/pq" \
    --without-readline --without-zlib --without-icu --without-openssl --without-gssapi \
    --without-ldap --without-llvm --without-perl --without-python --without-tcl)
  win_run_logged "$WIN_PREFIX/logs/pq-make.log" \
    bash -c "make -C '$build/src/include' -j$WIN_JOBS && make -C '$build/src/interfaces/libpq' -j$WIN_JOBS"
  win_run_logged "$WIN_PREFIX/logs/pq-install.log" \
    bash -c "make -C '$build/src/include' install && make -C '$build/src/interfaces/libpq' install"
  # Only a client is built: the server's headers are of no use.
  rm -rf "$WIN_PREFIX/pq/include/postgresql/server"
}

win_build_qtbase() {
  local src build=$WIN_WORK/qtbase-build feature
  src=$(win_fetch_source qt6-base "$WIN_V_QT")
  mkdir -p "$src/src/3rdparty/sqlite"
  cp "$WIN_WORK/sqlite-amalgamation/sqlite3.c" "$WIN_WORK/sqlite-amalgamation/sqlite3.h" "$src/src/3rdparty/sqlite/"
  rm -rf "$build" "$WIN_PREFIX/qt"
  local features=(
    # Debian removed these bundled sources (+dfsg); the SQLite one is put back above.
    -DFEATURE_system_sqlite=OFF -DFEATURE_tabletevent=OFF
    # Windows has none of these: Qt's bundled copies.
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_libb2=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
    -DFEATURE_system_textmarkdownreader=OFF -DFEATURE_system_zlib=OFF
    -DFEATURE_androiddeployqt=OFF
    # TLS through Windows' own Schannel; no ICU (text codecs are the station's own).
    -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_sql_sqlite=ON -DFEATURE_sql_psql=ON -DFEATURE_sql_odbc=OFF -DFEATURE_sql_mysql=OFF
    -DFEATURE_sql_db2=OFF -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF
    # Direct2D and OpenGL stay on: Qt 6.4.2's Windows build breaks without either.
  )
  win_run_logged "$WIN_PREFIX/logs/qtbase-configure.log" cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DSTATION_WINDOWS_PREFIX="$WIN_PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX/qt" -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF "${features[@]}"
  for feature in sql_sqlite sql_psql schannel; do
    grep -q "^QT_FEATURE_$feature:INTERNAL=ON" "$build/CMakeCache.txt" || win_die "Qt configured without $feature"
  done
  win_run_logged "$WIN_PREFIX/logs/qtbase-build.log" cmake --build "$build" --parallel "$WIN_JOBS"
  win_run_logged "$WIN_PREFIX/logs/qtbase-install.log" cmake --install "$build"
}

# Qt's own Russian texts (dialog buttons, context menus): Debian builds them for Linux,
# and a .qm file is the same on every platform.
win_copy_translations() {
  mkdir -p "$WIN_PREFIX/qt/translations"
  cp /usr/share/qt6/translations/qtbase_ru.qm "$WIN_PREFIX/qt/translations/"
}

win_write_manifest() {
  local gcc_dir name
  gcc_dir=$(dirname "$($WIN_CC -print-libgcc-file-name)")
  {
    echo "# Written by scripts/build-windows.sh; sourced by its later steps."
    echo "WIN_KEY='$WIN_KEY'"
    echo "WIN_V_QT='$WIN_V_QT'"
    echo "WIN_V_GSL='$WIN_V_GSL'"
    echo "WIN_V_SQLITE='$WIN_V_SQLITE'"
    echo "WIN_V_PG='$WIN_V_PG'"
    echo "WIN_V_HOST_QT='$WIN_V_HOST_QT'"
    echo "WIN_V_MINGW_GCC='$(dpkg-query -W -f='${Version}' gcc-mingw-w64-x86-64-posix)'"
    echo "WIN_V_MINGW_RUNTIME='$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)'"
    # How long each step took, with how many parallel jobs.
    for name in sqlite3 libpq gsl qtbase; do
      cat "$WIN_PREFIX/.seconds-$name"
    done
    # What every program needs beside it: the POSIX-thread MinGW runtime (libssp for
    # -fstack-protector), from gcc-mingw-w64-x86-64-posix-runtime and mingw-w64-x86-64-dev.
    echo "WIN_RUNTIME_DLLS=("
    echo "  $gcc_dir/libstdc++-6.dll"
    echo "  $gcc_dir/libgcc_s_seh-1.dll"
    echo "  $gcc_dir/libssp-0.dll"
    echo "  /usr/$WIN_TRIPLET/lib/libwinpthread-1.dll"
    echo ")"
    # Windows' monospace face lacks Cyrillic; the reports embed DejaVu Sans.
    echo "WIN_FONTS=("
    echo "  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    echo "  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
    echo "  /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
    echo "  /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
    echo ")"
    echo "WIN_TRANSLATIONS=($WIN_PREFIX/qt/translations/qtbase_ru.qm)"
  } >"$WIN_PREFIX/manifest.env.tmp"
  # shellcheck disable=SC1091
  (
    source "$WIN_PREFIX/manifest.env.tmp"
    for name in "${WIN_RUNTIME_DLLS[@]}" "${WIN_FONTS[@]}" "${WIN_TRANSLATIONS[@]}"; do
      [[ -f $name ]] || win_die "missing $name"
    done
  )
  mv "$WIN_PREFIX/manifest.env.tmp" "$WIN_PREFIX/manifest.env"
}

# Builds what is missing of the cache for the current source versions; a complete
# cache is only checked.
win_cache_ensure() {
  win_cache_key
  local other
  for other in "$WIN_CACHE_ROOT"/*/manifest.env; do
    other=${other%/manifest.env}
    [[ -d $other && $other != "$WIN_PREFIX" ]] && win_log "an older cache, no longer used, may be removed: $other"
  done
  if [[ -f $WIN_PREFIX/manifest.env ]]; then
    win_log "cache present: $WIN_PREFIX"
    return 0
  fi
  local start
  start=$(date +%s)
  win_log "building the cache: $WIN_PREFIX ($WIN_JOBS jobs)"
  mkdir -p "$WIN_PREFIX/logs"
  win_timed sqlite3 win_build_sqlite_amalgamation
  win_timed libpq win_build_libpq
  win_timed gsl win_build_gsl
  win_timed qtbase win_build_qtbase
  win_copy_translations
  find "$WIN_PREFIX/logs" -name "*.log" -exec gzip -f {} +
  win_write_manifest
  if [[ ${STATION_WINDOWS_KEEP_WORK:-} != 1 ]]; then
    rm -rf "$WIN_WORK"
    rmdir "$WIN_CACHE_ROOT/.work" 2>/dev/null || true
  fi
  win_log "cache built in $(($(date +%s) - start)) s: $(du -sh "$WIN_PREFIX" | cut -f1)"
}
