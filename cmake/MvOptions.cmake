# Compiler settings shared by every target.
option(MV_WERROR "Treat warnings as errors" OFF)
option(MV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(MV_BUILD_TESTS "Build the test suites" ON)
option(MV_BUILD_BENCH "Build the benchmarks" ON)
option(MV_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Keep float results close to the specified single-precision arithmetic.
add_compile_options(-ffp-contract=off)
if(MV_WERROR)
  add_compile_options(-Werror)
endif()
if(MV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The staged run-time tree: bin/ holds the host and the linked libraries,
# drivers/plug-ins/ the plug-ins, Media/ the default media and game libraries.
set(MV_STAGE_DIR ${CMAKE_BINARY_DIR}/stage CACHE PATH "Staged run-time tree")
set(MV_STAGE_BIN ${MV_STAGE_DIR}/bin)
set(MV_STAGE_PLUGINS ${MV_STAGE_DIR}/drivers/plug-ins)
set(MV_STAGE_MEDIA ${MV_STAGE_DIR}/Media)
file(MAKE_DIRECTORY ${MV_STAGE_BIN} ${MV_STAGE_PLUGINS} ${MV_STAGE_MEDIA}/Libs)
# Fuzzing (clang only): every library is instrumented for libFuzzer and
# sanitised; the fuzz targets themselves link with -fsanitize=fuzzer.
if(MV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MV_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
