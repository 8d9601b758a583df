# For the CMake-script tests: run(<what> <command>...) runs the command, stops the script
# with <what> and the command's output when it fails, and leaves its output in `out`.
include_guard(GLOBAL)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    # The command's lines as it wrote them: FATAL_ERROR would reflow them.
    message(NOTICE "${out}")
    message(FATAL_ERROR "${what} failed (${status})")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
