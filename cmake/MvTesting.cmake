find_package(GTest REQUIRED)
include(GoogleTest)

# Sanitizer settings and headless device choices, linked into every test
# executable (an object library, so nothing is dropped by the linker).
if(NOT TARGET mv_test_support)
  add_library(mv_test_support OBJECT ${CMAKE_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
  target_compile_definitions(mv_test_support PRIVATE
    MV_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/lsan.supp"
    MV_UBSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/ubsan.supp")
endif()

# mv_add_test(name SOURCES a.cpp b.cpp LIBS x y)
function(mv_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} mv_test_support GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${MV_STAGE_BIN}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()
