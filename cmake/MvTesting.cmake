find_package(GTest REQUIRED)
include(GoogleTest)

# Sanitizer settings for every test process; the suppressions file may only
# silence findings inside system libraries.
set(MV_TEST_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${CMAKE_SOURCE_DIR}/tests/ubsan.supp"
  "SDL_VIDEODRIVER=offscreen"
  "ALSOFT_DRIVERS=null")

# mv_add_test(name SOURCES a.cpp b.cpp LIBS x y)
function(mv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${MV_STAGE_BIN}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "${MV_TEST_ENV}"
    DISCOVERY_TIMEOUT 60)
endfunction()
