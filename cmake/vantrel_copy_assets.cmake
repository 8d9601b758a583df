# cmake -DFROM=<dir> -DDEST=<dir> [-DMANIFEST=ON [-DGAME_MANIFEST=<file>]] -P vantrel_copy_assets.cmake
# FROM's files and folders into DEST with their paths in FROM, all but FROM/manifest: the
# manifest beside a game is written whole, never copied. Files already there unchanged are
# left alone. With MANIFEST, DEST/manifest = FROM/manifest's lines (the engine's), then the
# game's, each list after a `#line 1 "<its file>"` line, by which the start names a bad line
# in the list its author wrote; rewritten only when that changes.
if(NOT IS_DIRECTORY "${FROM}")
  message(FATAL_ERROR "No assets folder ${FROM}")
endif()
file(GLOB entries LIST_DIRECTORIES true "${FROM}/*")
list(REMOVE_ITEM entries "${FROM}/manifest")
if(entries)
  file(COPY ${entries} DESTINATION "${DEST}")
endif()
if(NOT MANIFEST)
  return()
endif()
# A list's lines after the line that names its file, ending in a line break so that the
# next list's first line stays a line of its own.
function(_vantrel_manifest_list file out)
  file(READ "${file}" lines)
  if(NOT lines STREQUAL "" AND NOT lines MATCHES "\n$")
    string(APPEND lines "\n")
  endif()
  set(${out} "${${out}}#line 1 \"${file}\"\n${lines}" PARENT_SCOPE)
endfunction()
set(text "")
_vantrel_manifest_list("${FROM}/manifest" text)
if(GAME_MANIFEST)
  _vantrel_manifest_list("${GAME_MANIFEST}" text)
endif()
if(EXISTS "${DEST}/manifest")
  file(READ "${DEST}/manifest" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${DEST}/manifest" "${text}")
