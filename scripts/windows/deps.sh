# shellcheck shell=bash
# Debian's packages the cross build needs, and the deb-src lines for `apt-get source`.

WIN_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  wine wine64 nsis
  cmake ninja-build make pkg-config perl python3 tcl dpkg-dev xz-utils
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-l10n-tools
  qt6-translations-l10n fonts-dejavu-core
  librsvg2-bin icoutils ccache locales
)

# Our own file, so the machine's debian.sources stays as it came.
WIN_DEB_SRC_LIST=/etc/apt/sources.list.d/station-windows-src.sources

win_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

# True when apt already knows where to fetch the source package $1.
win_have_source() { apt-cache showsrc --only-source "$1" 2>/dev/null | grep -q '^Version:'; }

# The Windows tests run as on a Russian Windows; Wine takes its locale, and how it
# names files, from the machine's ru_RU.UTF-8, which must exist for that.
win_ensure_russian_locale() {
  locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' && return 0
  win_log "generating the ru_RU.UTF-8 locale"
  win_as_root sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | win_as_root tee -a /etc/locale.gen >/dev/null
  win_as_root locale-gen >/dev/null
}

win_install_deps() {
  local updated=
  local missing
  mapfile -t missing < <(win_missing_packages "${WIN_PACKAGES[@]}")
  if [[ ${#missing[@]} -gt 0 ]]; then
    win_log "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    win_as_root apt-get update -qq
    updated=1
    win_as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi

  win_ensure_russian_locale
  local p need_src=
  for p in qt6-base sqlite3 gsl postgresql-15; do
    win_have_source "$p" || need_src=1
  done
  [[ $need_src ]] || return 0
  if [[ ! -f $WIN_DEB_SRC_LIST ]]; then
    win_log "adding deb-src lines: $WIN_DEB_SRC_LIST"
    win_as_root tee "$WIN_DEB_SRC_LIST" >/dev/null <<'SOURCES'
# Source packages for scripts/build-windows.sh (apt-get source qt6-base, gsl, sqlite3, postgresql-15).
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    updated=
  fi
  [[ $updated ]] || win_as_root apt-get update -qq
  for p in qt6-base sqlite3 gsl; do
    win_have_source "$p" || win_die "apt knows no source package $p, even with $WIN_DEB_SRC_LIST"
  done
}
