# Needs the panel simulator, which is built with the tests.
if(TARGET talvex_sim)
  talvex_benchmark(bench_explorer_config SOURCES ${CMAKE_CURRENT_LIST_DIR}/explorer_config.cpp
    LIBS talvex_explorer talvex_mainwin talvex_comm_qt talvex_sim)
endif()
