# cmake -DENGINE_ASSETS=<dir> -DDEST=<dir> [-DGAME_MANIFEST=<file>] -P vantrel_copy_assets.cmake
# The engine's asset files into DEST, and DEST/manifest = the engine's lines and the
# game's. Files already there unchanged are left alone.
file(COPY "${ENGINE_ASSETS}/" DESTINATION "${DEST}" PATTERN manifest EXCLUDE)
file(READ "${ENGINE_ASSETS}/manifest" text)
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
