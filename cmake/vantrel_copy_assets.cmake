# cmake -DFROM=<dir> -DDEST=<dir> [-DMANIFEST=ON [-DGAME_MANIFEST=<file>]] -P vantrel_copy_assets.cmake
# FROM's files and folders into DEST with their paths in FROM, all but FROM/manifest: the
# manifest beside a game is written whole, never copied. Files already there unchanged are
# left alone. With MANIFEST, DEST/manifest = FROM/manifest's lines (the engine's), then the
# game's; rewritten only when that changes.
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
file(READ "${FROM}/manifest" text)
if(GAME_MANIFEST)
  file(READ "${GAME_MANIFEST}" game)
  string(APPEND text "${game}")
endif()
if(EXISTS "${DEST}/manifest")
  file(READ "${DEST}/manifest" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${DEST}/manifest" "${text}")
