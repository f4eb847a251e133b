# Cross build for 64-bit Windows with Debian's MinGW-w64 and the libraries that
# scripts/build-windows.sh puts in its cache:
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64-x86_64.cmake \
#     -DSTATION_WINDOWS_PREFIX=/var/cache/station-windows/<key>
# STATION_WINDOWS_PREFIX may also come from the environment. Without it only the
# compilers are set, which is how the cache's own libraries are built.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The -posix compilers: Qt 6 needs the POSIX thread model (std::thread, std::mutex),
# which the default win32 alternative lacks.
set(_station_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_station_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_station_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_station_triplet}-windres)
set(CMAKE_AR ${_station_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_station_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT STATION_WINDOWS_PREFIX AND DEFINED ENV{STATION_WINDOWS_PREFIX})
  set(STATION_WINDOWS_PREFIX "$ENV{STATION_WINDOWS_PREFIX}")
endif()
# try_compile() projects read this file again and must see the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STATION_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_station_triplet})
if(STATION_WINDOWS_PREFIX)
  foreach(_station_part qt gsl pq)
    if(IS_DIRECTORY "${STATION_WINDOWS_PREFIX}/${_station_part}")
      list(APPEND CMAKE_FIND_ROOT_PATH "${STATION_WINDOWS_PREFIX}/${_station_part}")
    endif()
  endforeach()
endif()
# pkg-config sees only Windows libraries: this machine's .pc files (libsystemd, ...)
# describe Linux ones.
set(_station_pkgconfig_dirs /usr/${_station_triplet}/lib/pkgconfig)
foreach(_station_part IN LISTS CMAKE_FIND_ROOT_PATH)
  list(APPEND _station_pkgconfig_dirs ${_station_part}/lib/pkgconfig)
endforeach()
list(JOIN _station_pkgconfig_dirs ":" _station_pkgconfig_libdir)
set(ENV{PKG_CONFIG_LIBDIR} "${_station_pkgconfig_libdir}")
set(ENV{PKG_CONFIG_PATH} "")

# Programs run on this machine; libraries, headers and packages are Windows ones.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt's tools (moc, rcc, uic, lrelease) are Debian's own Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "Qt of the build machine, for its tools")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

# Programs a build runs on this machine (tests, generators) go through Wine, or the
# emulator named (scripts/build-windows.sh names scripts/windows/wine-test.sh).
find_program(_station_wine NAMES wine)
if(_station_wine AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_station_wine})
endif()
