# Needs the panel simulator, which is built with the tests.
if(TARGET talvex_sim)
  talvex_benchmark(bench_card_send SOURCES ${CMAKE_CURRENT_LIST_DIR}/card_send.cpp
    LIBS talvex_cards talvex_mainwin talvex_comm_qt talvex_sim)
endif()
