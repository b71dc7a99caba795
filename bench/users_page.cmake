talvex_benchmark(bench_users_page SOURCES ${CMAKE_CURRENT_LIST_DIR}/users_page.cpp
  LIBS talvex_cards talvex_mainwin SQLite::SQLite3)
