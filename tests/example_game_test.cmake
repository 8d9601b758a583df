# The example game built as a user builds it, both ways, and run headless for a few frames:
# against the engine's tree (add_subdirectory) and against the engine installed into a
# fresh prefix (find_package). Either run must end with status 0 and say nothing about a
# missing asset. The installed headers must name no third-party header.
#   cmake -DENGINE_BUILD=<the engine's build> -DSOURCE=<the engine's tree> -DWORK=<scratch>
#         -DCXX=<compiler> -P example_game_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
# Every core: the other tests are done long before the tree's engine is built again.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("Installing the engine" ${CMAKE_COMMAND} --install "${ENGINE_BUILD}" --prefix "${prefix}")

# Every installed header includes only standard headers and installed ones.
file(GLOB_RECURSE headers RELATIVE "${prefix}/include/vantrel" "${prefix}/include/vantrel/*")
if(NOT "engine/masks/grid.hpp" IN_LIST headers)
  message(FATAL_ERROR "The headers are not installed under include/vantrel with their paths in the tree")
endif()
foreach(header IN LISTS headers)
  file(STRINGS "${prefix}/include/vantrel/${header}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "<([^>]+)>" AND CMAKE_MATCH_1 MATCHES "[./]")
      message(FATAL_ERROR "The installed ${header} names a third-party header: ${line}")
    elseif(line MATCHES "\"([^\"]+)\"" AND NOT CMAKE_MATCH_1 IN_LIST headers)
      message(FATAL_ERROR "The installed ${header} includes ${CMAKE_MATCH_1}, which is not installed")
    endif()
  endforeach()
endforeach()

foreach(way tree installed)
  set(options "")
  if(way STREQUAL "installed")
    set(options "-DCMAKE_PREFIX_PATH=${prefix}")
  endif()
  set(build "${WORK}/${way}")
  run("Configuring the example against the ${way} engine"
      ${CMAKE_COMMAND} -S "${SOURCE}/examples/walker" -B "${build}" -DCMAKE_CXX_COMPILER=${CXX} ${options})
  run("Building the example against the ${way} engine" ${CMAKE_COMMAND} --build "${build}" --parallel ${cores})
  run("Running the example built against the ${way} engine"
      ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${build}/game/walker" --frames 5)
  if(out MATCHES "(Assets|Console): [^\n]*")
    message(FATAL_ERROR "The example built against the ${way} engine lacks an asset:\n${out}")
  endif()
  message(STATUS "The example built against the ${way} engine ran")
endforeach()
file(REMOVE_RECURSE "${WORK}")
