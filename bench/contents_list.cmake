talvex_benchmark(bench_contents_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/contents_list.cpp LIBS talvex_explorer talvex_mainwin)
