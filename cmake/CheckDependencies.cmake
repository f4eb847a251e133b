cmake_minimum_required(VERSION 3.25)
# Fails the build when a source file includes a header its folder may not use.
# Run by the `dependency_rule` target on every build:
#   cmake -DSOURCE_DIR=<src> -P CheckDependencies.cmake
# Each top folder names the folders it may include from ("folder/File.h"); a header
# in the folder itself is included by its plain name. A subfolder (report/pdf) is its
# top folder's.
set(allowed_base base)
set(allowed_link link base)
set(allowed_results results link base)
set(allowed_chart chart results link base)
set(allowed_analysis analysis results link base)
set(allowed_alarms alarms link base)
set(allowed_store store results link base)
set(allowed_session session results link base)
set(allowed_panel panel session chart results link base)
set(allowed_report report chart analysis store results link base)
set(allowed_station station session analysis alarms store results link base)
set(allowed_lab lab report chart analysis store results link base)
set(allowed_window window station panel report session chart analysis alarms store results link base)
set(allowed_app app lab window station panel report session chart analysis alarms store results link base)

set(violations "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[a-z]+" folder "${source}")
  if(NOT DEFINED allowed_${folder})
    list(APPEND violations "${source}: its folder has no dependency rule")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z]+)/.*$" "\\1" used "${line}")
    if(NOT used IN_LIST allowed_${folder})
      list(APPEND violations "${source}: ${line} (${folder} may use: ${allowed_${folder}})")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes against the dependency rule:\n  ${text}")
endif()
