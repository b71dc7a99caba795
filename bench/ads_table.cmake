talvex_benchmark(bench_ads_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/ads_table.cpp LIBS talvex_ads)
