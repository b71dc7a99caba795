talvex_benchmark(bench_eventlog_backup SOURCES ${CMAKE_CURRENT_LIST_DIR}/eventlog_backup.cpp
  LIBS talvex_backup SQLite::SQLite3)
