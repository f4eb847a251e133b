# systemd's own reading of the units as the package installs them, with ExecStart
# pointed into the unpacked package: every key known, the program there.
#   cmake -DROOT=<unpacked package> -DWORK=<scratch dir> -P verify_unit.cmake
file(MAKE_DIRECTORY ${WORK})
foreach(pair "station@.service;station@cell1.service" "station-lab.service;station-lab.service")
  list(GET pair 0 installed)
  list(GET pair 1 instance)
  file(READ ${ROOT}/usr/lib/systemd/system/${installed} unit)
  string(REPLACE "ExecStart=/usr/bin/" "ExecStart=${ROOT}/usr/bin/" unit "${unit}")
  if(NOT unit MATCHES "\nType=notify\n" OR NOT unit MATCHES "\nWatchdogSec=")
    message(FATAL_ERROR "${installed}: not Type=notify with a watchdog")
  endif()
  file(WRITE ${WORK}/${instance} "${unit}")
  execute_process(COMMAND systemd-analyze verify --man=no ${WORK}/${instance}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "systemd-analyze verify ${instance}:\n${output}")
  endif()
endforeach()
