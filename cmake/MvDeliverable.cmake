# Shared libraries of the system carry no "lib" prefix and a soname equal to
# their file name, so that a library loaded by path and the same library
# linked at build time are one copy in the process.
#
# mv_add_linked_library(name sources...)   a library linked by others (staged in bin/)
# mv_add_plugin(name sources...)           a plug-in loaded by path (drivers/plug-ins/)
# mv_add_game_library(name sources...)     a game library loaded by path (Media/Libs/)

function(_mv_shared_common name)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    NO_SONAME OFF
    BUILD_RPATH_USE_ORIGIN ON)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

function(mv_add_linked_library name)
  add_library(${name} SHARED ${ARGN})
  _mv_shared_common(${name})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${MV_STAGE_BIN}
    BUILD_RPATH "$ORIGIN")
endfunction()

function(mv_add_plugin name)
  add_library(${name} MODULE ${ARGN})
  _mv_shared_common(${name})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${MV_STAGE_PLUGINS}
    BUILD_RPATH "$ORIGIN/../../bin")
endfunction()

function(mv_add_game_library name)
  add_library(${name} SHARED ${ARGN})
  _mv_shared_common(${name})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${MV_STAGE_MEDIA}/Libs
    BUILD_RPATH "$ORIGIN/../../bin")
endfunction()
