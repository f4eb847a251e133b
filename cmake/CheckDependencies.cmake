cmake_minimum_required(VERSION 3.25)
# Fails the build when a source file includes a header its folder may not use.
# Run by the `dependency_rule` target on every build:
#   cmake -DSOURCE_DIR=<src> -P CheckDependencies.cmake
# Each folder names the folders it may include from ("folder/File.h"); a header
# in the folder itself is included by its plain name.
set(allowed_link link)
set(allowed_results results link)
set(allowed_panel panel results link)
set(allowed_analysis analysis results link)
set(allowed_store store results link)
set(allowed_alarms alarms link)
set(allowed_report report results link)
set(allowed_shell shell panel results link alarms analysis store)
set(allowed_window shell panel results link alarms analysis store report)
# Command-line tools (<folder>/tools/) are programs beside their folder's library: they
# put libraries together, the station's shell and window excepted.
set(allowed_tools tools report results link panel analysis store alarms)

set(violations "")
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[a-z]+" folder "${source}")
  if(source MATCHES "^shell/window/")
    set(folder window)
  elseif(source MATCHES "^[a-z]+/tools/")
    set(folder tools)
  elseif(source MATCHES "^shell/(main|headless_main)\\.cpp$")
    continue() # the programs put everything together
  endif()
  if(NOT DEFINED allowed_${folder})
    list(APPEND violations "${source}: its folder has no dependency rule")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z]+)/.*$" "\\1" used "${line}")
    if(used STREQUAL "shell" AND line MATCHES "\"shell/window/" AND NOT folder STREQUAL "window")
      list(APPEND violations "${source}: ${line} (the window is nobody's dependency)")
    elseif(NOT used IN_LIST allowed_${folder})
      list(APPEND violations "${source}: ${line} (${folder} may use: ${allowed_${folder}})")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes against the dependency rule:\n  ${text}")
endif()
