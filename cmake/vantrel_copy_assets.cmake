# cmake -DFROM=<dir> -DDEST=<dir> [-DMANIFEST=ON [-DGAME_MANIFEST=<file> [-DGAME_MANIFEST_NAME=<name>]]]
#       -P vantrel_copy_assets.cmake
# FROM's files and folders into DEST with their paths in FROM, all but FROM/manifest: the
# manifest beside a game is written whole, never copied. Files already there unchanged are
# left alone. With MANIFEST, DEST/manifest = FROM/manifest's lines (the engine's), then the
# game's, each list led by a `#line 1 "<its name>"` line unless it starts with one of its
# own, by which the start names a bad line in the list its author wrote. The game's list
# goes by GAME_MANIFEST_NAME (its path relative to the game's tree), so that the manifest
# names no folder of the machine it was built on. Rewritten only when it changes.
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
# A list's lines, after a byte-order mark some editors write first, led by a line naming
# it as <name> when it names itself in no such line; ending in a line break so that the
# next list's first line stays a line of its own.
function(_vantrel_manifest_list file name out)
  file(READ "${file}" bom LIMIT 3 HEX)
  if(bom STREQUAL "efbbbf")
    file(READ "${file}" lines OFFSET 3)
  else()
    file(READ "${file}" lines)
  endif()
  if(NOT lines STREQUAL "" AND NOT lines MATCHES "\n$")
    string(APPEND lines "\n")
  endif()
  # As the start reads the mark: a number from 1 (nine digits keep it in range), a name.
  if(NOT name STREQUAL "" AND NOT lines MATCHES "^#line[ \t]+[1-9][0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[0-9]?[ \t]+\"[^\"\n]+\"[ \t\r]*\n")
    set(lines "#line 1 \"${name}\"\n${lines}")
  endif()
  set(${out} "${${out}}${lines}" PARENT_SCOPE)
endfunction()
set(text "")
# The engine's list names itself: the asset tool writes it so.
_vantrel_manifest_list("${FROM}/manifest" "" text)
if(GAME_MANIFEST)
  if(NOT GAME_MANIFEST_NAME)
    set(GAME_MANIFEST_NAME "${GAME_MANIFEST}")
  endif()
  _vantrel_manifest_list("${GAME_MANIFEST}" "${GAME_MANIFEST_NAME}" text)
endif()
if(EXISTS "${DEST}/manifest")
  file(READ "${DEST}/manifest" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${DEST}/manifest" "${text}")
