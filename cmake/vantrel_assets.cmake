# Puts a game's files beside its executable: the folder of the executable itself, which a
# multi-config generator names after the configuration (game/Release/). Both copy at
# every build, only what changed.
#
# vantrel_add_engine_assets(<target> [MANIFEST <file>] [DEPENDS <targets>...])
#
# The engine's own assets (the console's pictograms, the default font
# "font/04B_03__.ttf" and its licence), and the `manifest`: the engine's lines, then those
# of MANIFEST, the game's own list (`<kind> <identifier> <path>` lines, paths relative to
# the executable's folder). DEPENDS names the targets that make MANIFEST. The manifest
# names each list by a path relative to a tree, never a folder of the building machine.
#
# vantrel_add_game_assets(<target> <folder>... [DEPENDS <targets>...])
#
# The files of each folder with their paths inside it (assets/maps/room.txt lands as
# maps/room.txt), but for a `manifest` at the folder's top: the game's list stays out of
# the way of the manifest above, and can sit among the files it lists. A relative folder
# is taken from the current source folder; DEPENDS names the targets that write into the
# folders (files the build makes go into a folder of the build, listed here).
include_guard(GLOBAL)

# A custom target <target>_<name> that runs vantrel_copy_assets.cmake once per folder, with
# the executable's folder as the destination, before <target> is built.
function(_vantrel_copy_beside target name)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "COMMENT" "FOLDERS;DEFINES;DEPENDS")
  set(commands "")
  foreach(folder IN LISTS ARG_FOLDERS)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -DFROM=${folder} -DDEST=$<TARGET_FILE_DIR:${target}> ${ARG_DEFINES}
         -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vantrel_copy_assets.cmake)
  endforeach()
  add_custom_target(${target}_${name} ALL ${commands} COMMENT "${ARG_COMMENT}" VERBATIM)
  if(ARG_DEPENDS)
    add_dependencies(${target}_${name} ${ARG_DEPENDS})
  endif()
  add_dependencies(${target} ${target}_${name})
endfunction()

function(vantrel_add_engine_assets target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "MANIFEST" "DEPENDS")
  get_property(engine_assets GLOBAL PROPERTY VANTREL_ENGINE_ASSETS_DIR)
  if(NOT engine_assets)
    message(FATAL_ERROR "vantrel_add_engine_assets: the engine is not in this build (add_subdirectory or find_package it first)")
  endif()
  set(defines -DMANIFEST=ON)
  if(ARG_MANIFEST)
    get_filename_component(game_manifest "${ARG_MANIFEST}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    # The manifest names the list by its path from the top of the game's build, when the
    # build makes it, or else of its tree (assets/manifest): what its maker finds from where
    # they work, the same in every folder the game is built in.
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${game_manifest}" NORMALIZE made)
    if(made)
      file(RELATIVE_PATH name "${CMAKE_BINARY_DIR}" "${game_manifest}")
    else()
      file(RELATIVE_PATH name "${CMAKE_SOURCE_DIR}" "${game_manifest}")
    endif()
    list(APPEND defines -DGAME_MANIFEST=${game_manifest} -DGAME_MANIFEST_NAME=${name})
  endif()
  set(depends ${ARG_DEPENDS})
  if(TARGET vantrel_engine_assets)
    list(APPEND depends vantrel_engine_assets)
  endif()
  _vantrel_copy_beside(${target} vantrel_assets FOLDERS ${engine_assets} DEFINES ${defines} DEPENDS ${depends}
                       COMMENT "Engine assets beside ${target}")
endfunction()

function(vantrel_add_game_assets target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "DEPENDS")
  if(NOT ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vantrel_add_game_assets: no folder for ${target}")
  endif()
  set(folders "")
  foreach(folder IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND folders ${folder})
  endforeach()
  _vantrel_copy_beside(${target} game_assets FOLDERS ${folders} DEPENDS ${ARG_DEPENDS}
                       COMMENT "Game assets beside ${target}")
endfunction()
