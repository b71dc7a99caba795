talvex_benchmark(bench_explorer_merge SOURCES ${CMAKE_CURRENT_LIST_DIR}/explorer_merge.cpp LIBS talvex_explorer talvex_mainwin)
