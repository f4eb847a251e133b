cmake_minimum_required(VERSION 3.25)
# Fails when the committed translation lags behind the sources: lupdate extracts the
# texts into a copy of the .ts, and every text without a finished translation (new,
# or left unfinished) or with a translation no source uses any more is named.
#   cmake -DLUPDATE=<lupdate> -DTS_FILE=<station_en.ts> -DSOURCES_LIST=<file of paths>
#         [-DEXTRA_SOURCE=<file>] -DWORK_DIR=<dir> [-DOPTIONS=<lupdate options>] -P CheckTranslation.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
get_filename_component(ts_name "${TS_FILE}" NAME)
set(copy "${WORK_DIR}/${ts_name}")
file(COPY_FILE "${TS_FILE}" "${copy}")

file(STRINGS "${SOURCES_LIST}" sources)
if(EXTRA_SOURCE)
  list(APPEND sources "${EXTRA_SOURCE}")
endif()
list(JOIN sources "\n" listed)
file(WRITE "${WORK_DIR}/sources.lst" "${listed}\n")

execute_process(COMMAND "${LUPDATE}" -silent ${OPTIONS} "@${WORK_DIR}/sources.lst" -ts "${copy}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "lupdate failed:\n${output}")
endif()

# One <message> at a time: its source text and how its translation stands.
file(READ "${copy}" ts)
string(REPLACE ";" "&#59;" ts "${ts}")
string(REPLACE "</message>" "</message>;" messages "${ts}")
set(problems "")
foreach(message IN LISTS messages)
  if(NOT message MATCHES "<message")
    continue()
  endif()
  string(REGEX MATCH "<source>([^<]*)</source>" source_tag "${message}")
  set(text "${CMAKE_MATCH_1}")
  if(message MATCHES "type=\"unfinished\"")
    list(APPEND problems "not translated: ${text}")
  elseif(message MATCHES "type=\"(vanished|obsolete)\"")
    list(APPEND problems "no longer in the sources: ${text}")
  endif()
endforeach()
if(problems)
  list(JOIN problems "\n  " named)
  message(FATAL_ERROR "${ts_name} is behind the sources (translate, then build the target "
                      "update_translations):\n  ${named}")
endif()
message(STATUS "${ts_name}: every text translated")
