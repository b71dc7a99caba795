talvex_benchmark(bench_site_tree SOURCES ${CMAKE_CURRENT_LIST_DIR}/site_tree.cpp LIBS talvex_explorer talvex_mainwin)
