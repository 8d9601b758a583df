# vantrel_add_engine_assets(<target> [MANIFEST <file>] [DEPENDS <targets>...])
#
# Puts the engine's own assets (the console's pictograms, the default font
# "font/04B_03__.ttf" and its licence) beside <target>'s executable and writes the
# `manifest` there: the engine's lines, then those of MANIFEST, the game's own list
# (`<kind> <identifier> <path>` lines, paths relative to the executable's folder).
# DEPENDS names the targets that make MANIFEST and the game's files.
include_guard(GLOBAL)

function(vantrel_add_engine_assets target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "MANIFEST" "DEPENDS")
  get_property(engine_assets GLOBAL PROPERTY VANTREL_ENGINE_ASSETS_DIR)
  if(NOT engine_assets)
    message(FATAL_ERROR "vantrel_add_engine_assets: the engine is not in this build (add_subdirectory or find_package it first)")
  endif()
  set(game_manifest "")
  if(ARG_MANIFEST)
    get_filename_component(game_manifest "${ARG_MANIFEST}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  # Runs at every build: a quick compare, and only what changed is written.
  add_custom_target(${target}_vantrel_assets ALL
    COMMAND ${CMAKE_COMMAND} -DENGINE_ASSETS=${engine_assets} -DDEST=$<TARGET_FILE_DIR:${target}>
            -DGAME_MANIFEST=${game_manifest} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vantrel_copy_assets.cmake
    COMMENT "Engine assets beside ${target}"
    VERBATIM)
  if(TARGET vantrel_engine_assets)
    add_dependencies(${target}_vantrel_assets vantrel_engine_assets)
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${target}_vantrel_assets ${ARG_DEPENDS})
  endif()
  add_dependencies(${target} ${target}_vantrel_assets)
endfunction()
