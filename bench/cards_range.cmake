talvex_benchmark(bench_cards_range SOURCES ${CMAKE_CURRENT_LIST_DIR}/cards_range.cpp LIBS talvex_cards SQLite::SQLite3)
