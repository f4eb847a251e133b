# The Debian package of this build tree, and its contents unpacked as dpkg would
# install them: what the package checks look at.
#   cmake -DCPACK=<cpack> -DBINARY_DIR=<build> -DPACKAGE_FILE=<.deb> -DROOT=<dir> -P make_package.cmake
file(REMOVE ${PACKAGE_FILE})
file(REMOVE_RECURSE ${ROOT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake
                WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS ${PACKAGE_FILE})
  message(FATAL_ERROR "cpack made no ${PACKAGE_FILE}")
endif()
execute_process(COMMAND dpkg-deb -x ${PACKAGE_FILE} ${ROOT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x ${PACKAGE_FILE} failed")
endif()
