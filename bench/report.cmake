talvex_benchmark(bench_report
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/report.cpp ${CMAKE_CURRENT_LIST_DIR}/support/TransactionTables.cpp
  LIBS talvex_reports talvex_report SQLite::SQLite3)
