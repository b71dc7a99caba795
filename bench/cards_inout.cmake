# Needs the panel simulator, which is built with the tests.
if(TARGET talvex_sim)
  talvex_benchmark(bench_cards_inout SOURCES ${CMAKE_CURRENT_LIST_DIR}/cards_inout.cpp
    LIBS talvex_cards talvex_mainwin talvex_comm_qt talvex_sim SQLite::SQLite3)
endif()
