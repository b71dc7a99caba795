# Needs the panel simulator's fixtures only for the main window; built with the tests.
talvex_benchmark(bench_eventlog_views SOURCES ${CMAKE_CURRENT_LIST_DIR}/eventlog_views.cpp
  LIBS talvex_eventlog talvex_mainwin SQLite::SQLite3)
