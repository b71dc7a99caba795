talvex_benchmark(bench_badges
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/badges.cpp
  LIBS talvex_reports talvex_report SQLite::SQLite3)
