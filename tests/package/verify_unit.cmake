# systemd's own reading of station@.service as the package installs it, with
# ExecStart pointed into the unpacked package: every key known, the program there.
#   cmake -DROOT=<unpacked package> -DWORK=<scratch dir> -P verify_unit.cmake
file(READ ${ROOT}/usr/lib/systemd/system/station@.service unit)
string(REPLACE "ExecStart=/usr/bin/" "ExecStart=${ROOT}/usr/bin/" unit "${unit}")
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/station@cell1.service "${unit}")
execute_process(COMMAND systemd-analyze verify --man=no ${WORK}/station@cell1.service
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify station@cell1.service:\n${output}")
endif()
