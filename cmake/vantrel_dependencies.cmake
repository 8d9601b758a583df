# The libraries the engine is built on, found the same way for the engine's own build and
# for a game that finds the installed engine (vantrelConfig.cmake includes this file).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The window's frames go to X11 directly when SDL runs on it (src/platform/backend/sdl_backend.cpp).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
# Pictures are decoded by libpng and libjpeg-turbo directly (src/platform/internal/image_codec.hpp).
pkg_check_modules(PICTURES REQUIRED IMPORTED_TARGET libpng libjpeg)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo pixman-1)
pkg_check_modules(MEDIA REQUIRED IMPORTED_TARGET libmpg123 soxr freetype2)
pkg_check_modules(TEXT REQUIRED IMPORTED_TARGET pugixml libpcre2-8)
# pugixml and PCRE2 are linked in from Debian's static archives when they are there: two
# libraries fewer to load and relocate at every start.
if(NOT TARGET vantrel_deps::text)
  find_library(VANTREL_PUGIXML_ARCHIVE libpugixml.a)
  find_library(VANTREL_PCRE2_ARCHIVE libpcre2-8.a)
  add_library(vantrel_deps::text INTERFACE IMPORTED)
  if(VANTREL_PUGIXML_ARCHIVE AND VANTREL_PCRE2_ARCHIVE)
    set_target_properties(vantrel_deps::text PROPERTIES
      INTERFACE_LINK_LIBRARIES "${VANTREL_PUGIXML_ARCHIVE};${VANTREL_PCRE2_ARCHIVE}"
      INTERFACE_INCLUDE_DIRECTORIES "${TEXT_INCLUDE_DIRS}")
  else()
    set_target_properties(vantrel_deps::text PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::TEXT)
  endif()
endif()
