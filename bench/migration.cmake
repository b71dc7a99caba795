talvex_benchmark(bench_migration SOURCES ${CMAKE_CURRENT_LIST_DIR}/migration.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/DbfWriter.cpp LIBS talvex_migration)
