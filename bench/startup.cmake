talvex_benchmark(bench_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup.cpp LIBS talvex_operators)
