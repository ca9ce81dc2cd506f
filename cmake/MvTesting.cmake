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

# mv_add_test(name SOURCES a.cpp b.cpp LIBS x y [COST seconds])
# COST: about how long each test of the executable runs. CTest starts the
# costliest tests first when it has no timings of its own yet (a fresh
# clone), so that long runs do not begin last and hold up the whole set.
function(mv_add_test name)
  cmake_parse_arguments(T "" "COST" "SOURCES;LIBS" ${ARGN})
  if(NOT T_COST)
    set(T_COST 1)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} mv_test_support GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES BUILD_RPATH "${MV_STAGE_BIN}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES COST ${T_COST})
endfunction()
