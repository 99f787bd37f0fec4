# cmake -DBUILD_DIR=... -DWORK_DIR=... -DEXPECTED=a;b -P check_install_tree.cmake
# Installs the build into an empty folder as the package does (prefix /usr) and compares the files
# with the list the package is meant to hold: a tool left out, a stray file (a test, a settings
# file in /usr/bin) or a file in the wrong folder fails, and so does a program that would look
# for libraries beside itself.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK_DIR} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
list(SORT installed)
list(SORT EXPECTED)
set(missing ${EXPECTED})
list(REMOVE_ITEM missing ${installed})
set(extra ${installed})
list(REMOVE_ITEM extra ${EXPECTED})
if(missing OR extra)
  list(JOIN missing "\n  " missing)
  list(JOIN extra "\n  " extra)
  message(FATAL_ERROR "The installed files differ from the package's list.\nMissing:\n  ${missing}\nNot expected:\n  ${extra}")
endif()
foreach(file IN LISTS EXPECTED)
  if(file MATCHES "^usr/bin/")
    file(READ ${WORK_DIR}/${file} magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
      message(FATAL_ERROR "${file} is not a program")
    endif()
    # A run path relative to the program would search /usr/bin and /usr/lib before the system.
    file(STRINGS ${WORK_DIR}/${file} runpath REGEX "\\$ORIGIN")
    if(runpath)
      message(FATAL_ERROR "${file} has a run path relative to itself: ${runpath}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
