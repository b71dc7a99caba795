talvex_benchmark(bench_config_cardstatus SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_cardstatus.cpp
  LIBS talvex_config SQLite::SQLite3)
