# kesan_add_gtest(NAME SOURCES a.cpp b.cpp [LIBS x y])
# One GoogleTest executable; each of its tests becomes a CTest test.
include(GoogleTest)
find_package(GTest REQUIRED)

function(kesan_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # Programs with their own main() (Qt tests) link gtest without gtest_main.
  set(gtest_libs GTest::gmock GTest::gtest_main)
  foreach(src IN LISTS ARG_SOURCES)
    if(src MATCHES "QtTestMain.cpp$")
      set(gtest_libs GTest::gmock GTest::gtest)
    endif()
  endforeach()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${gtest_libs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    KESAN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    KESAN_APP_DIR="${KESAN_APP_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600
    DISCOVERY_TIMEOUT 60)
endfunction()

# kesan_add_bench(NAME SOURCES a.cpp [LIBS x y])
function(kesan_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()
