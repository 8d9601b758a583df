# The example game built as a user builds it, both ways, and run headless for a second of
# frames: against the engine's tree (add_subdirectory, the default generator) and against
# the engine installed into a fresh prefix (find_package, a multi-config generator, its
# Release build). Either run must end with status 0, say nothing about a missing asset and
# trace the end of the hero's fade-in, a tween of half a second. The example turns on
# strict warnings as errors, so the tree's way also holds the engine's headers to them. The
# installed headers must name no third-party header. Both ways must ship the same
# manifest, naming no folder of this machine. Any argument but a positive frame count must
# be a usage error (status 2); the example's asset maker must fail under a file-size limit
# and leave no cut sound. Then a bad line at the end of the installed way's copy of the
# example's manifest must be named by that file and its line.
#   cmake -DENGINE_BUILD=<the engine's build> -DSOURCE=<the engine's tree> -DWORK=<scratch>
#         -DCXX=<compiler> [-DWERROR=ON] -P example_game_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/support/run_step.cmake)
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
# Every core: the other tests are done long before the tree's engine is built again.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)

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

# The installed way builds a copy of the example, whose manifest can then be spoilt.
set(copy "${WORK}/walker")
file(COPY "${SOURCE}/examples/walker/" DESTINATION "${copy}")
foreach(way tree installed)
  set(build "${WORK}/${way}")
  if(way STREQUAL "tree")
    set(source "${SOURCE}/examples/walker")
    set(options "")
    set(config "")
    set(game "${build}/game")
  else()
    set(source "${copy}")
    # A multi-config generator puts the executable in a folder of its configuration.
    set(options -G "Ninja Multi-Config" "-DCMAKE_PREFIX_PATH=${prefix}")
    set(config --config Release)
    set(game "${build}/game/Release")
  endif()
  # The example's warnings are errors where the engine's build makes its own so.
  if(NOT WERROR)
    list(APPEND options --compile-no-warning-as-error)
  endif()
  run("Configuring the example against the ${way} engine"
      ${CMAKE_COMMAND} -S "${source}" -B "${build}" -DCMAKE_CXX_COMPILER=${CXX} ${options})
  run("Building the example against the ${way} engine" ${CMAKE_COMMAND} --build "${build}" ${config} --parallel ${cores})
  run("Running the example built against the ${way} engine"
      ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${game}/walker" --frames 60)
  if(out MATCHES "(Assets|Console): [^\n]*")
    message(FATAL_ERROR "The example built against the ${way} engine lacks an asset:\n${out}")
  endif()
  if(NOT out MATCHES "Hero\\([0-9]+\\): faded in\n")
    message(FATAL_ERROR "The hero of the example built against the ${way} engine never faded in:\n${out}")
  endif()
  message(STATUS "The example built against the ${way} engine ran")
endforeach()

# Arguments other than none or `--frames N`, N a positive whole number that fits an int,
# are a usage error: the usage line and status 2. Each run is bounded: a walker that took
# a bad count for no count would run until killed.
set(walker "${WORK}/tree/game/walker")
foreach(case IN ITEMS "2:--frames abc" "2:--frames 0" "2:--frames -5" "2:--frames 12x" "2:--frames 2147483648"
                      "2:--frames" "2:--frames 5 6" "2:--fast" "0:--frames 5")
  string(REGEX MATCH "^([0-9]+):(.*)$" _ "${case}")
  set(expected ${CMAKE_MATCH_1})
  set(given "${CMAKE_MATCH_2}")
  separate_arguments(args UNIX_COMMAND "${given}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${walker}" ${args}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said TIMEOUT 60)
  string(FIND "${said}" "usage: walker [--frames N]" usage)
  # The usage line with status 2, and only then.
  if(NOT status STREQUAL expected OR (expected EQUAL 2 AND usage EQUAL -1) OR (expected EQUAL 0 AND NOT usage EQUAL -1))
    message(FATAL_ERROR "walker ${given} ended with ${status}, not ${expected}, and said:\n${said}")
  endif()
endforeach()
message(STATUS "The example refuses any argument but a positive frame count, with its usage line")

# The example's asset maker under a file-size limit (the shell's own unit, either way
# below the sound's 5,556 bytes) cannot write the sound: it says so, fails and leaves no
# cut file, where it would otherwise be taken for whole by the next build.
set(limited "${WORK}/limited")
execute_process(COMMAND sh -c "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$1\"" "${WORK}/tree/walker_make_assets" "${limited}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said TIMEOUT 60)
if(NOT status EQUAL 1 OR NOT said MATCHES "cannot write [^\n]*blip.wav" OR EXISTS "${limited}/audio/blip.wav")
  message(FATAL_ERROR "The asset maker under a file-size limit ended with ${status}, said:\n${said}")
endif()
message(STATUS "The asset maker under a file-size limit wrote no cut sound")

# The manifest beside the game joins the engine's list and the game's, each named by its
# path in its own tree: the same file from either way, in any folder.
file(READ "${WORK}/tree/game/manifest" tree_manifest)
file(READ "${game}/manifest" installed_manifest)
if(NOT tree_manifest STREQUAL installed_manifest)
  message(FATAL_ERROR "The example ships another manifest built against the tree:\n${tree_manifest}\n"
                      "than against the installed engine:\n${installed_manifest}")
endif()
string(REGEX MATCHALL "#line[^\n]*" marks "${tree_manifest}")
if(NOT marks STREQUAL "#line 1 \"assets/engine.manifest.in\";#line 1 \"assets/manifest\"")
  message(FATAL_ERROR "The example's manifest names its lists as ${marks}")
endif()
foreach(folder IN ITEMS "${WORK}" "${SOURCE}" "${prefix}" "${ENGINE_BUILD}")
  string(FIND "${tree_manifest}" "${folder}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The example's manifest names the folder ${folder}:\n${tree_manifest}")
  endif()
endforeach()
message(STATUS "Both ways ship the same manifest, naming no folder")

# A bad line there is named by the game's own file too, at the line its author sees.
file(STRINGS "${copy}/assets/manifest" lines)
list(LENGTH lines count)
if(NOT count EQUAL 7)
  message(FATAL_ERROR "The example's manifest has ${count} lines, not the 7 this test counts on")
endif()
file(APPEND "${copy}/assets/manifest" "sound \"unclosed quote\n")
run("Building the example with a bad manifest line" ${CMAKE_COMMAND} --build "${WORK}/installed" --config Release)
run("Running the example with a bad manifest line"
    ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${game}/walker" --frames 1)
file(READ "${game}/manifest" joined)
string(REGEX MATCHALL "\n" breaks "${joined}")
list(LENGTH breaks last)
set(expected "Assets: assets/manifest:8: manifest line ${last} is not '<kind> <identifier> <path>'\n")
string(FIND "${out}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "The bad line was not named as\n${expected}but:\n${out}")
endif()
message(STATUS "The bad manifest line was named by its own file and line")
file(REMOVE_RECURSE "${WORK}")
