# Helpers that keep every folder's CMakeLists.txt short and alike.

# talvex_library(<name> [SHARED] SOURCES ... [LIBS ...])
# One library per source folder; its headers are included as "<folder>/<Header>.h" from src/.
# SHARED for a library whose one copy the program and a library it loads must share.
function(talvex_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# talvex_test(<name> SOURCES ... [LIBS ...] [PLATFORM <platform>])
# A GoogleTest program; every test in it becomes one CTest test, run on Qt's offscreen platform (or on
# the platform given, such as the offscreen platform with a screen of a chosen size).
function(talvex_test name)
  cmake_parse_arguments(ARG "" "PLATFORM" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_PLATFORM)
    set(ARG_PLATFORM offscreen)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} talvex_testmain GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${ARG_PLATFORM};TALVEX_TESTING=1"
    DISCOVERY_TIMEOUT 60)
endfunction()

# talvex_benchmark(<name> SOURCES ... [LIBS ...])
# A Google Benchmark program; never part of the test run.
function(talvex_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
