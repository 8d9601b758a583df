# Every installed header compiles without a warning in a game that turns on the strict
# warnings and makes them errors, by g++ and by clang++. The include folder is given as
# plain -I, as add_subdirectory gives it: the installed package's arrives as -isystem,
# which hides the headers' warnings. One translation unit includes them all.
#   cmake -DENGINE_BUILD=<the engine's build> -DWORK=<scratch> -DGXX=<g++> -DCLANGXX=<clang++>
#         [-DWERROR=ON] -P public_headers_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/support/run_step.cmake)
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
run("Installing the engine" ${CMAKE_COMMAND} --install "${ENGINE_BUILD}" --prefix "${prefix}")

file(GLOB_RECURSE headers RELATIVE "${prefix}/include/vantrel" "${prefix}/include/vantrel/*.hpp")
list(LENGTH headers count)
if(count LESS 50)
  message(FATAL_ERROR "Only ${count} headers are installed under include/vantrel")
endif()
set(source "")
foreach(header IN LISTS headers)
  string(APPEND source "#include \"${header}\"\n")
endforeach()
file(WRITE "${WORK}/every_header.cpp" "${source}")

# Warnings are errors where the build makes them so (make test: in CI and with the
# compilers the tree is tried with); elsewhere they are shown.
set(werror "")
if(WERROR)
  set(werror -Werror)
endif()
set(failed "")
foreach(cxx IN ITEMS "${GXX}" "${CLANGXX}")
  if(NOT EXISTS "${cxx}")
    message(FATAL_ERROR "No compiler at '${cxx}': the test wants g++ and clang++")
  endif()
  execute_process(
    COMMAND ${cxx} -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Wconversion ${werror}
            "-I${prefix}/include/vantrel" "${WORK}/every_header.cpp"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(APPEND failed "${cxx} (${status}):\n${out}\n")
  elseif(out)
    message(NOTICE "${out}")
    message(STATUS "${count} headers compile by ${cxx}, whose warnings are not errors in this build")
  else()
    message(STATUS "${count} headers compile warning-free by ${cxx}")
  endif()
endforeach()
if(failed)
  # The compilers' lines as they wrote them: FATAL_ERROR would reflow them.
  message(NOTICE "${failed}")
  message(FATAL_ERROR "The installed headers do not compile under -Wall -Wextra -Wpedantic -Wshadow -Wconversion ${werror}")
endif()
file(REMOVE_RECURSE "${WORK}")
