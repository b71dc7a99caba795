talvex_benchmark(bench_eventlog_filter SOURCES ${CMAKE_CURRENT_LIST_DIR}/eventlog_filter.cpp LIBS talvex_eventlog SQLite::SQLite3)
